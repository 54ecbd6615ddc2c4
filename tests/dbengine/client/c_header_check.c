/* The C interface used from plain C: the header compiles as C and the client library links
 * directly. Called from c_header_test.cpp. */
#include "dbengine/client/engine_api.h"

int CApiReportsVersion(uint32_t* major, uint32_t* minor) {
  char letter = 0;
  uint16_t length = 0;
  return (int)AdsGetVersion(major, minor, &letter, 0, &length);
}

int CApiRefusesAnUnknownHandle(void) {
  uint16_t kind = 0;
  return (int)AdsGetHandleType(1u, &kind);
}
