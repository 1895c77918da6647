-- SPDX-FileCopyrightText: 2026 the Corvalith2 authors
-- SPDX-License-Identifier: MIT
-- Builds the session the host test plays: one stereo track with the plug-in as its first
-- insert, two parameters set through the host, saved.
-- Arguments: session folder, session name, sample rate, plug-in type (LXVST or LV2), plug-in
-- ID (the VST unique ID or the LV2 URI), then INDEX=VALUE pairs to set. Prints how Ardour lists
-- the plug-in ("listed NAME|MAKER|INPUTS|OUTPUTS"), one "param STAGE INDEX NAME VALUE" line per
-- control before and after, and one "point INDEX LABEL VALUE" line per scale point.
local folder, name, rate, plugin_type, plugin_id = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(folder, name, rate), "Ardour could not create the session")

for info in ARDOUR.LuaAPI.list_plugins():iter() do
	if info.unique_id == plugin_id then
		print(string.format("listed %s|%s|%d|%d", info.name, info.creator, info.n_inputs:n_audio(),
			info.n_outputs:n_audio()))
	end
end

local tracks = Session:new_audio_track(2, 2, nil, 1, "Master test", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "Ardour made no stereo track")
local track = tracks:front()

local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin_id, ARDOUR.PluginType[plugin_type], "")
assert(not processor:isnil(), "Ardour does not list the plug-in " .. plugin_id)
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the track refused the plug-in")

local insert = processor:to_insert()
local plugin = insert:plugin(0)

-- The controls come first in both formats, so a control's index is its parameter number.
local function print_parameters(stage)
	for i = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
			local value, ok = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
			assert(ok, "no value for parameter " .. i)
			print(string.format("param %s %d %s %.9g", stage, i, plugin:parameter_label(i), value))
		end
	end
end

print_parameters("created")
for i = 0, plugin:parameter_count() - 1 do
	local _, described = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
	for label, value in pairs(ARDOUR.LuaAPI.desc_scale_points(described[2])) do
		print(string.format("point %d %s %.9g", i, label, value))
	end
end
for i = 6, #arg do
	local index, value = string.match(arg[i], "^(%d+)=(.+)$")
	assert(ARDOUR.LuaAPI.set_plugin_insert_param(insert, tonumber(index), tonumber(value)),
		"the host could not set parameter " .. index)
end
print_parameters("set")

Session:save_state("", false, false, false, false, false)
close_session()
