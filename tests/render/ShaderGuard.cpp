/*
 * Registers a global test environment during static initialisation, so the failure handler is
 * installed before the first test and cleared after the last.
 */
#include "ShaderGuard.h"

namespace {

class ShaderFailureEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { shader_guard::install(); }
  void TearDown() override { ShaderCache::setFailureHandler({}); }
};

[[maybe_unused]] ::testing::Environment* const gShaderFailureEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShaderFailureEnvironment);

}  // namespace
