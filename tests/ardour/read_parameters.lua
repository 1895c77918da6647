-- SPDX-FileCopyrightText: 2026 the Corvalith2 authors
-- SPDX-License-Identifier: MIT
-- Loads a saved session and prints the first insert's parameters as the plug-in reports them,
-- one "param loaded INDEX NAME VALUE" line per control.
-- Arguments: session folder, session name.
local folder, name = arg[1], arg[2]

AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(folder, name), "Ardour could not load the session")

local insert = nil
for route in Session:get_routes():iter() do
	local processor = route:nth_plugin(0)
	if not processor:isnil() then insert = processor:to_insert() end
end
assert(insert, "the loaded session has no plug-in")

local plugin = insert:plugin(0)
for i = 0, plugin:parameter_count() - 1 do
	if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
		local value, ok = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
		assert(ok, "no value for parameter " .. i)
		print(string.format("param loaded %d %s %.9g", i, plugin:parameter_label(i), value))
	end
end
close_session()
