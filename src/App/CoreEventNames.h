#pragma once
// The name tables behind GetEventName and GetStateName; null for ids without a name.
const char* CoreEventNameOrNull(int event);
const char* CoreStateNameOrNull(int state);
