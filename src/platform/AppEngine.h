#pragma once
// The application object lives with its MIDlet in platform/engine.
#include "platform/engine/AppEngine.h"
