#pragma once
// mapdump --setup: runs a map set-up of the town on printing services and lists the
// objects it creates.
class ZibWorld;

namespace mapdump {

// args: house|town|zoom, the house or the outdoor location, then --level L, --bundle DIR,
// --work. Returns the exit status.
int dumpSetup(ZibWorld& world, int argc, char** argv);

}  // namespace mapdump
