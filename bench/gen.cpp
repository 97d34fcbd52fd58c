// Deterministic benchmark data: tables R and S of N rows each and A and B of 1,000 rows, all
// (id int, grp int, name char(20), city char(12)), rows in random order, S sharing half of its
// rows with R. Writes the table blocks for relalg (tables.txt, without the query line) and the same
// rows as CSV for sqlite3 (R.csv, S.csv, A.csv, B.csv) into the output folder.
//
//   relalg_gen N FOLDER
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
  int id, grp;
  std::string name, city;
};

const char* const kSurnames[] = {"Nagy",     "Kovacs", "Toth",   "Szabo",  "Horvath",
                                 "Varga",    "Kiss",   "Molnar", "Nemeth", "Farkas",
                                 "Balogh",   "Papp",   "Takacs", "Juhasz", "Lakatos",
                                 "Meszaros", "Olah",   "Simon",  "Racz",   "Fekete"};
const char* const kGivenNames[] = {"Anna",   "Bence",  "Csilla", "Daniel", "Eszter",
                                   "Ferenc", "Gabor",  "Hanna",  "Istvan", "Judit",
                                   "Kata",   "Laszlo", "Marton", "Nora",   "Peter",
                                   "Reka",   "Sandor", "Timea",  "Viktor", "Zsofia"};
const char* const kCities[] = {"Budapest",       "Debrecen",    "Szeged",      "Miskolc",
                               "Pecs",           "Gyor",        "Nyiregyhaza", "Kecskemet",
                               "Szekesfehervar", "Szombathely", "Szolnok",     "Tatabanya",
                               "Kaposvar",       "Erd",         "Veszprem",    "Bekescsaba",
                               "Zalaegerszeg",   "Sopron",      "Eger",        "Nagykanizsa"};

Row MakeRow(int id, std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Row row;
  row.id = id;
  row.grp = pick(1000);
  row.name = std::string(kSurnames[pick(20)]) + " " + kGivenNames[pick(20)] + " " +
             std::to_string(pick(1000));
  row.city = std::string(kCities[pick(20)]).substr(0, 12);
  return row;
}

std::vector<Row> MakeTable(int first, int count, std::mt19937& random) {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) rows.push_back(MakeRow(first + i, random));
  std::shuffle(rows.begin(), rows.end(), random);
  return rows;
}

void Write(std::FILE* tables, const std::string& folder, const char* name,
           const std::vector<Row>& rows) {
  std::fprintf(tables, "%s(id int, grp int, name char(20), city char(12))\n", name);
  std::FILE* csv = std::fopen((folder + "/" + name + ".csv").c_str(), "w");
  for (const Row& row : rows) {
    std::fprintf(tables, "%d,%d,'%s','%s'\n", row.id, row.grp, row.name.c_str(), row.city.c_str());
    std::fprintf(csv, "%d,%d,%s,%s\n", row.id, row.grp, row.name.c_str(), row.city.c_str());
  }
  std::fclose(csv);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: relalg_gen N FOLDER\n");
    return 1;
  }
  const int n = std::atoi(argv[1]);
  const std::string folder = argv[2];
  std::mt19937 random(12345);
  std::vector<Row> r = MakeTable(1, n, random);
  // S: half of R's rows, half new ones, shuffled together.
  std::vector<Row> s(r.begin(), r.begin() + n / 2);
  std::vector<Row> fresh = MakeTable(n + 1, n - n / 2, random);
  s.insert(s.end(), fresh.begin(), fresh.end());
  std::shuffle(s.begin(), s.end(), random);
  std::vector<Row> a = MakeTable(1, 1000, random);
  std::vector<Row> b = MakeTable(1001, 1000, random);

  std::FILE* tables = std::fopen((folder + "/tables.txt").c_str(), "w");
  Write(tables, folder, "R", r);
  std::fputc('\n', tables);
  Write(tables, folder, "S", s);
  std::fputc('\n', tables);
  Write(tables, folder, "A", a);
  std::fputc('\n', tables);
  Write(tables, folder, "B", b);
  std::fclose(tables);
  return 0;
}
