// A scratch directory that becomes the current directory for one test.
#pragma once

#include <string>

namespace tw::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file (bytes as given) relative to the directory.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

// The bytes of a file of the tests' own data (tests/testdata/<rel>); empty
// when there is none.
std::string TestData(const std::string& rel);

}  // namespace tw::test
