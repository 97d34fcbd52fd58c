// Literals: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// A comparison's literal operands: spaces, quotes, numbers.
std::vector<CheckCase> LiteralsCases() {
  return {
      {"space_before_text_literal",
       WithQuery("select(Employee, EQ(city, 'Szeged'))"),
       {"1:27: warning [space-in-literal] fix 1:18+18=EQ(city,'Szeged')"},
       {"write EQ(city,'Szeged')"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      {"text_without_quotes",
       WithQuery("select(Employee, EQ(city,Budapest))"),
       {"1:26: warning [unquoted-text-literal] fix 1:26+8='Budapest'"},
       {"'Budapest'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Budapest'))")},
      {"text_in_double_quotes",
       WithQuery("select(Employee, EQ(city,\"Budapest\"))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+10='Budapest'"},
       {"write 'Budapest'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Budapest'))")},
      {"text_in_typographic_quotes",
       WithQuery("select(Employee, EQ(city,\xE2\x80\x98Pecs\xE2\x80\x99))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+10='Pecs'"},
       {"write 'Pecs'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Pecs'))")},
      // Hungarian quotes, low before and high after, and guillemets: the fix keeps none of them.
      {"text_in_hungarian_quotes",
       WithQuery("select(Employee, EQ(city,\xE2\x80\x9ESzeged\xE2\x80\x9D))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+12='Szeged'"},
       {"write 'Szeged'"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      {"text_in_guillemets",
       WithQuery("select(Employee, EQ(city,\xC2\xBBSzeged\xC2\xAB))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+10='Szeged'"},
       {},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      {"quoted_number",
       WithQuery("select(Employee, EQ(salary,'2500'))"),
       {"1:28: warning [quoted-number] fix 1:28+6=2500"},
       {"write 2500"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(salary,2500))")},
      {"number_in_double_quotes",
       WithQuery("select(Employee, GT(salary,\"2600\"))"),
       {"1:28: warning [quoted-number] fix 1:28+6=2600"},
       {"write 2600"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, GT(salary,2600))")},
      // Compared with a text attribute, the quotes are mended, not dropped.
      {"number_in_double_quotes_for_text",
       WithQuery("select(Employee, EQ(city,\"2600\"))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+6='2600'"},
       {},
       1},
  };
}

TEST(Check, LiteralFindings) {
  for (const CheckCase& c : LiteralsCases()) RunCheckCase(c);
}

}  // namespace relalg_test
