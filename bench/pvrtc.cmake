# The person-texture encoder (time and quality per sample picture) and the compositor's
# cold and warm cost per person.
target_link_libraries(zibs-bench PRIVATE zibs_game_assets zibs_tool_texgen zibs_host_gl zibs_render zibs_host_foundation)
