// zelk-cli: the headless console client.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Zelk %d.%d.%d.%d\n", ZELK_VERSION_MAJOR, ZELK_VERSION_MINOR, ZELK_VERSION_PATCH,
                  ZELK_VERSION_TWEAK);
      return 0;
    }
  }
  std::printf("usage: zelk-cli --host H --port P --nick N --room R [options]\n");
  return 0;
}
