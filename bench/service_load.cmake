# bench/service_load: 500 concurrent sessions against the qelu-service program on loopback.
if(TARGET qelu_service_core)
  add_executable(service_load ${CMAKE_CURRENT_LIST_DIR}/service_load.cpp)
  target_link_libraries(service_load PRIVATE qelu_service_core qelu_wire benchmark::benchmark Qt6::Network)
  target_compile_definitions(service_load PRIVATE QELU_SERVICE_PATH="$<TARGET_FILE:qelu-service>")
  add_dependencies(service_load qelu-service)
endif()
