#pragma once
// Every test of this binary fails on a shader that does not compile or link, with the
// driver's log and the source in the failure message.
#include <gtest/gtest.h>

#include <string>

#include "render/ShaderCache.h"

namespace shader_guard {

inline void install() {
  ShaderCache::setFailureHandler([](const char* what, const std::string& log, const std::string& source) {
    ADD_FAILURE() << "shader " << what << " failed:\n" << log << "\nSOURCE ==>\n" << source;
  });
}

}  // namespace shader_guard
