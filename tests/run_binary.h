// Runs the real relalg binary on files in a scratch folder and collects what it did.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace relalg_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct RunResult {
  int status = -1;
  std::string console;  // standard output
  std::string errors;   // standard error, which must stay empty
};

// A fresh folder per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps suites that run at the same time (other build trees) apart.
    path_ = std::filesystem::temp_directory_path() /
            ("relalg_test_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs `PROGRAM ARGS` (arguments already quoted for the shell) from inside `dir`.
inline RunResult RunProgram(const ScratchDir& dir, const std::string& program,
                            const std::string& args) {
  std::string command =
      "cd '" + (dir / "").string() + "' && '" + program + "' " + args + " > .console 2> .errors";
  int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.console = ReadFile(dir / ".console");
  result.errors = ReadFile(dir / ".errors");
  return result;
}

// Whether this build runs under AddressSanitizer or ThreadSanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Address-space limits are meaningless under the sanitizers, which reserve terabytes of shadow
// memory: tests that set one are skipped there.
inline constexpr bool kLimitsApply = !kSanitized;

// RunProgram with the child's address space limited to `mebibytes` (setrlimit RLIMIT_AS, by the
// shell's ulimit -v).
inline RunResult RunProgramUnderLimit(const ScratchDir& dir, const std::string& program,
                                      const std::string& args, size_t mebibytes) {
  return RunProgram(dir, "sh", "-c 'ulimit -v " + std::to_string(mebibytes * 1024) + " && exec \"$0\" \"$@\"' '" +
                                   program + "' " + args);
}

inline RunResult RunRelalg(const ScratchDir& dir, const std::string& args) {
  return RunProgram(dir, RELALG_BINARY, args);
}

}  // namespace relalg_test
