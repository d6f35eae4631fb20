# bench/service_load: 500 concurrent sessions against qelu-service nodes on loopback, on
# SQLite and on a private PostgreSQL server.
if(TARGET qelu_service_core)
  add_executable(service_load ${CMAKE_CURRENT_LIST_DIR}/service_load.cpp
    ${PROJECT_SOURCE_DIR}/service/tests/PostgresServer.cpp)
  target_include_directories(service_load PRIVATE ${PROJECT_SOURCE_DIR}/service/tests)
  target_link_libraries(service_load PRIVATE qelu_service_core qelu_wire benchmark::benchmark Qt6::Network)
  target_compile_definitions(service_load PRIVATE QELU_SERVICE_PATH="$<TARGET_FILE:qelu-service>")
  add_dependencies(service_load qelu-service)
  # The service under attack while a good client is served (see the file's head).
  add_executable(service_attack ${CMAKE_CURRENT_LIST_DIR}/service_attack.cpp)
  target_link_libraries(service_attack PRIVATE qelu_service_core qelu_wire Qt6::Network)
  target_compile_definitions(service_attack PRIVATE QELU_SERVICE_PATH="$<TARGET_FILE:qelu-service>")
  add_dependencies(service_attack qelu-service)
endif()
