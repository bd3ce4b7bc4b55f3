#include "game/life/MapObjectZib.h"

midp::Class* MapObjectZib::getClass() { return new midp::NamedClass("MapObjectZib"); }
