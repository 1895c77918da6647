-- Builds the session the host test plays: one stereo track with the plug-in as its first
-- insert, two parameters set through the host, saved.
-- Arguments: session folder, session name, sample rate, plug-in unique ID, then INDEX=VALUE
-- pairs to set. Prints one "param INDEX NAME VALUE" line per parameter before and after.
local folder, name, rate, unique_id = arg[1], arg[2], tonumber(arg[3]), arg[4]

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(folder, name, rate), "Ardour could not create the session")

local tracks = Session:new_audio_track(2, 2, nil, 1, "Master test", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "Ardour made no stereo track")
local track = tracks:front()

local processor = ARDOUR.LuaAPI.new_plugin(Session, unique_id, ARDOUR.PluginType.LXVST, "")
assert(not processor:isnil(), "Ardour does not list the plug-in " .. unique_id)
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the track refused the plug-in")

local insert = processor:to_insert()
local plugin = insert:plugin(0)

local function print_parameters(stage)
	for i = 0, plugin:parameter_count() - 1 do
		local value, ok = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
		assert(ok, "no value for parameter " .. i)
		print(string.format("param %s %d %s %.9g", stage, i, plugin:parameter_label(i), value))
	end
end

print_parameters("created")
for i = 5, #arg do
	local index, value = string.match(arg[i], "^(%d+)=(.+)$")
	assert(ARDOUR.LuaAPI.set_plugin_insert_param(insert, tonumber(index), tonumber(value)),
		"the host could not set parameter " .. index)
end
print_parameters("set")

Session:save_state("", false, false, false, false, false)
close_session()
