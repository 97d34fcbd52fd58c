// The input read from a real file, a few bytes at a time, must read exactly as the same bytes held
// in memory.
//
// The other targets hand their input over in memory, where the reader never refills, moves,
// grows or shrinks its buffer. Here the input is written to a file (a memfd, a regular file that
// seeks and tells its size), and the reader's block is cut to 1..64 bytes, so that on inputs of a
// few hundred bytes nearly every line is longer than a block: the unread bytes move to the front
// of the buffer on every refill, the buffer doubles for long lines and shrinks back to two blocks
// after a line longer than four. A view of a line kept past the next read then points at moved or
// freed bytes, which AddressSanitizer reports or the comparisons below see.
//
// The first byte picks the block (its low six bits), whether the loading is split between the two
// threads however small the work (bit 6) and whether rows are printed a few at a time (bit 7). The
// rest is a FuzzInput: arbitrary bytes, or a built query over tables written with long rows (many
// blocks long), short rows with findings right after them, empty lines and CR LF line ends.
//
// Compared with the in-memory run of the same bytes, aborting on any difference:
//   - relalg on the command line (the file's path, the report written to a file): status,
//     console text and report;
//   - the checker's loading pass (tables loaded with the file's findings told in the same pass)
//     and its re-reading pass (the file's findings alone), both over the small-block reader:
//     findings, with ids, places, messages, notes and fixes, and the facts about the file;
//   - CheckFile on the file against CheckInput: findings, tree, result, and the lines that
//     FindingLines reads back for the findings. CheckFile reads with the default block (the
//     caller cannot choose it), so this part covers the file path but not small blocks.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "check/file_lint.h"
#include "eval/database.h"
#include "eval/driver.h"
#include "fuzz_gen.h"
#include "support/line_reader.h"
#include "support/two_cores.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// A memfd that stays open for the whole fuzzing run (creating files per input would cost more
// than the run itself), reachable by a path for code that opens files by name.
class ScratchFile {
 public:
  explicit ScratchFile(const char* name) : fd_(memfd_create(name, 0)) {
    Require(fd_ >= 0);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const char* Path() const { return path_.c_str(); }
  void Write(std::string_view bytes) const {
    Require(ftruncate(fd_, 0) == 0);
    Require(pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  }
  std::string Read() const {
    struct stat info;
    Require(fstat(fd_, &info) == 0);
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    Require(pread(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    return bytes;
  }

 private:
  int fd_;
  std::string path_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Tables whose rows are long enough to span many blocks, each possibly followed by rows with
// findings, an empty line and another table; every line ends in "\n" or "\r\n".
std::string LongLineTables(ByteChoices& in) {
  static const char* const kHeaders[] = {"R(a int, b char(3))", "S(a int, d char(3))",
                                         "T(d char(3), c int)", "E(a int, b char(3))",
                                         "R(a INT, b char(5))", "S(a char(5),b char(5))"};
  static const char* const kShortRows[] = {"3",       "4,'y',6", "'x''y'", "'p' 'q'",  "1,'ab '",
                                           " 2,'x'",  "5,x",     "1,'y'",  "'x',2",    "'5',3",
                                           "1,'a,b'", "2,''",    "7,'z',", "1 ,'x' ", "x"};
  auto lineEnd = [&] { return in.Next(4) == 0 ? "\r\n" : "\n"; };
  std::string text = std::string(in.Pick(kHeaders)) + lineEnd();
  while (!in.empty() && text.size() < 12000) {
    switch (in.Next(6)) {
      case 0:
      case 1: {
        // Lengths around powers of two, where the buffer's growth and shrinking turn.
        const size_t power = size_t{1} << in.Next(13);
        const size_t length =
            std::min<size_t>(power + in.Next(5) - std::min<size_t>(power, 2), 4096);
        const std::string cell(length, static_cast<char>('a' + in.Next(3)));
        text += (in.Next(2) ? "1,'" + cell + "'" : "'" + cell + "',2") + lineEnd();
        break;
      }
      case 2:
      case 3:
        text += std::string(in.Pick(kShortRows)) + lineEnd();
        break;
      case 4:
        text += std::string(lineEnd()) + in.Pick(kHeaders) + lineEnd();
        break;
      default:
        text += lineEnd();
        break;
    }
  }
  return text;
}

// relalg's run on the file, through the command line, with the reader's block as `tuning` says.
int RunFromFile(const ScratchFile& input, const ScratchFile& report, const WorkTuning& tuning,
                std::string& reportText, std::string& console) {
  const char* const argv[] = {"relalg", input.Path(), report.Path()};
  const int status = RunCommandLine(3, argv, console, tuning);
  reportText = report.Read();
  return status;
}

struct FileLint {
  std::vector<Finding> findings;
  FileFacts facts;
  size_t tables = 0;
};

// The checker's loading pass: the tables it keeps, with the file's findings told in the same pass.
FileLint LintWhileLoading(LineReader& reader) {
  FileLint lint;
  std::unique_ptr<InputEvents> linter = FileLintEvents(lint.findings, &lint.facts);
  DataBase database(reader, nullptr, {.onlyNameable = true, .alsoTell = linter.get()});
  lint.tables = database.Tables().size();
  return lint;
}

// The checker's re-reading pass: the file's findings alone.
FileLint LintAlone(LineReader& reader) {
  FileLint lint;
  LintFile(reader, lint.findings, &lint.facts);
  return lint;
}

bool SameFixes(const std::vector<Fix>& a, const std::vector<Fix>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].line != b[i].line || a[i].column != b[i].column || a[i].length != b[i].length ||
        a[i].replacement != b[i].replacement) {
      return false;
    }
  }
  return true;
}

bool SameFindings(const std::vector<Finding>& a, const std::vector<Finding>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].severity != b[i].severity || a[i].line != b[i].line ||
        a[i].column != b[i].column || a[i].length != b[i].length ||
        a[i].message != b[i].message || a[i].notes != b[i].notes ||
        a[i].followsFrom != b[i].followsFrom || !SameFixes(a[i].fixes, b[i].fixes)) {
      return false;
    }
  }
  return true;
}

bool SameLint(const FileLint& a, const FileLint& b) {
  if (a.tables != b.tables || a.facts.tableNames != b.facts.tableNames ||
      a.facts.tableHeaders.size() != b.facts.tableHeaders.size() ||
      a.facts.typeCauses.size() != b.facts.typeCauses.size()) {
    return false;
  }
  for (size_t i = 0; i < a.facts.typeCauses.size(); ++i) {
    const TypeCause& x = a.facts.typeCauses[i];
    const TypeCause& y = b.facts.typeCauses[i];
    if (x.attribute != y.attribute || x.type != y.type || x.finding != y.finding) return false;
  }
  return SameFindings(a.findings, b.findings);
}

bool SameResult(const std::optional<ResultRows>& a, const std::optional<ResultRows>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->header == b->header && a->numeric == b->numeric && a->names == b->names &&
         a->rows == b->rows && a->query == b->query && a->listBegin == b->listBegin &&
         a->listEnd == b->listEnd;
}

// The lines of `input` that `lines` names, as the in-memory reader hands them out.
std::map<size_t, std::string> LinesInMemory(std::string_view input,
                                            const std::map<size_t, std::string>& lines) {
  std::map<size_t, std::string> found;
  for (const auto& numbered : lines) found[numbered.first];  // a line past the end stays empty
  LineReader reader(input);
  std::string_view line;
  for (size_t number = 1; reader.Next(line); ++number) {
    if (lines.count(number) != 0) found[number] = std::string(line);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const std::optional<std::string> built = FuzzInput(
      data + 1, size - 1, 2, [](unsigned, ByteChoices& in) { return LongLineTables(in); });
  if (!built || built->size() > 16384) return -1;
  const std::string& input = *built;

  WorkTuning tuning;
  tuning.readBlock = 1 + data[0] % 64;
  if (data[0] & 0x40) tuning.parallelMinimum = 1;
  if (data[0] & 0x80) tuning.printRows = 1 + data[0] % 3;

  static const ScratchFile inputFile("fuzz_reader_input");
  static const ScratchFile reportFile("fuzz_reader_report");
  inputFile.Write(input);

  std::string report, console;
  const int status = RunInMemory(input, report, console);
  std::string fileReport, fileConsole;
  const int fileStatus = RunFromFile(inputFile, reportFile, tuning, fileReport, fileConsole);
  Require(fileStatus == status && fileConsole == console && fileReport == report);

  File file(std::fopen(inputFile.Path(), "rb"));
  Require(file != nullptr);
  {
    LineReader inMemory(input);
    LineReader fromFile(file.get(), tuning);
    const FileLint expected = LintWhileLoading(inMemory);
    Require(SameLint(LintWhileLoading(fromFile), expected) && !fromFile.Failed());
  }
  {
    Require(std::fseek(file.get(), 0, SEEK_SET) == 0);
    LineReader inMemory(input);
    LineReader fromFile(file.get(), tuning);
    const FileLint expected = LintAlone(inMemory);
    Require(SameLint(LintAlone(fromFile), expected) && !fromFile.Failed());
  }

  Require(std::fseek(file.get(), 0, SEEK_SET) == 0);
  std::optional<ResultRows> result, fileResult;
  const CheckResult check = CheckInput(input, true, &result);
  const std::optional<CheckResult> fileCheck = CheckFile(file.get(), true, &fileResult);
  Require(fileCheck.has_value());
  Require(SameFindings(fileCheck->findings, check.findings) && fileCheck->tree == check.tree &&
          SameResult(fileResult, result));
  const std::map<size_t, std::string> lines = FindingLines(file.get(), check.findings);
  Require(lines == LinesInMemory(input, lines));
  return 0;
}
