// Literals: relalg-check's findings run through the real binary.
#include <gtest/gtest.h>

#include "check_cases.h"

namespace relalg_test {

// A comparison's literal operands: spaces, quotes, numbers.
std::vector<CheckCase> LiteralsCases() {
  return {
      // A misspelt numeric attribute, with one numeric attribute near it: the guess is a fix.
      {"numeric_attribute_misspelt",
       WithQuery("select(Employee, GT(salry, 2000))"),
       {"1:21: error [no-attribute-in-comparison] fix 1:21+5=salary"},
       {"note: write salary\n"},
       2,
       "input.txt",
       {},
       WithQuery("select(Employee, GT(salary, 2000))")},
      // A colour is no slip of the three-letter attribute reg: the fix quotes it.
      {"unquoted_colour",
       "select(Car, EQ(colour, red))\n\nCar(reg char(8), colour char(10))\n'ABC123','red'\n",
       {"1:23: warning [unquoted-text-literal] fix 1:24+3='red'"},
       {"write 'red'"},
       1,
       "input.txt",
       {},
       "select(Car, EQ(colour, 'red'))\n\nCar(reg char(8), colour char(10))\n'ABC123','red'\n"},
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
      {"quoted_number",
       WithQuery("select(Employee, EQ(salary,'2500'))"),
       {"1:28: warning [quoted-number] fix 1:28+6=2500"},
       {"write 2500"},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(salary,2500))")},
  };
}

TEST(Check, LiteralFindings) {
  for (const CheckCase& c : LiteralsCases()) RunCheckCase(c);
}

}  // namespace relalg_test
