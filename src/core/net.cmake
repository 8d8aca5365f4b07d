# core_net: page fetches on Qt Network (the request model, redirect probe, local contents pages), and a lean
# HTTP/1.1 client for the many plain-http chapter requests.
add_library(core_net STATIC
  ${CORE_DIR}/platform/httpfetcher.cpp
  ${CORE_DIR}/platform/httpfetcher.h
  ${CORE_DIR}/platform/fetchstate.h
  ${CORE_DIR}/platform/fetchresult.h
  ${CORE_DIR}/platform/fetchfailure.cpp
  ${CORE_DIR}/platform/fetchfailure.h
  ${CORE_DIR}/platform/httpanswer.cpp
  ${CORE_DIR}/platform/httpanswer.h
  ${CORE_DIR}/platform/httproute.cpp
  ${CORE_DIR}/platform/httproute.h
  ${CORE_DIR}/platform/leanhttpclient.cpp
  ${CORE_DIR}/platform/leanhttpclient.h
  ${CORE_DIR}/platform/pagerequest.cpp
  ${CORE_DIR}/platform/pagerequest.h
  ${CORE_DIR}/platform/sitehosts.h
)
target_include_directories(core_net PUBLIC ${CMAKE_SOURCE_DIR}/src)
find_package(ZLIB REQUIRED)
target_link_libraries(core_net PUBLIC core_storage Qt6::Core Qt6::Network PRIVATE ZLIB::ZLIB)
