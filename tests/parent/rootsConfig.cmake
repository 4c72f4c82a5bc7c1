include(CMakeFindDependencyMacro)
find_dependency(biseccion 2.0 CONFIG)
include("${CMAKE_CURRENT_LIST_DIR}/rootsTargets.cmake")
