#include "TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zelk::test {

std::filesystem::path HomeDir() {
  const char* home = std::getenv("ZELK_HOME");
  return home ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path BinaryDir() {
#ifdef ZELK_BINARY_DIR
  return std::filesystem::path(ZELK_BINARY_DIR);
#else
  return std::filesystem::current_path();
#endif
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zelk::test
