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
      // Other quote marks around a text: only the outer pair becomes single quotes, so a text
      // with quotes of its own keeps them.
      {"other_quotes_around_inner_quotes",
       "select(P, EQ(name,\"Luis \"Lucho\" Costa\"))\n\nP(id int, name char(30))\n"
       "1,'Luis \"Lucho\" Costa'\n2,'Ana'\n",
       {"1:19: warning [other-quotes-in-literal] fix 1:19+20='Luis \"Lucho\" Costa'"},
       {},
       1,
       "input.txt",
       {},
       "select(P, EQ(name,'Luis \"Lucho\" Costa'))\n\nP(id int, name char(30))\n"
       "1,'Luis \"Lucho\" Costa'\n2,'Ana'\n"},
      // Backticks and low-9 quotes are no quotes here: wrapping the whole in single quotes would
      // keep them in the text.
      {"backticks_around_text",
       WithQuery("select(Employee, EQ(city,`Szeged`))"),
       {"1:26: warning [unquoted-text-literal] fix 1:26+8='Szeged'"},
       {},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      {"low_quotes_around_text",
       WithQuery("select(Employee, EQ(city,\xE2\x80\x9ESzeged\xE2\x80\x9D))"),
       {"1:26: warning [other-quotes-in-literal] fix 1:26+12='Szeged'"},
       {},
       1,
       "input.txt",
       {},
       WithQuery("select(Employee, EQ(city,'Szeged'))")},
      // After rename(Department, D(did, dtitle)), D.did is did; D.id is no name of D, and the
      // id there is Employee's, so it gets no fix.
      {"qualified_by_rename_target",
       WithQuery("select(product(Employee, rename(Department, D(did, dtitle))), EQ(dept,D.did))"),
       {"1:71: warning [name-read-as-number] fix 1:71+5=did"},
       {"qualified names are not supported"},
       1,
       "input.txt",
       {},
       WithQuery("select(product(Employee, rename(Department, D(did, dtitle))), EQ(dept,did))")},
      // D.id names the rename's target by the name its attribute had before: did, by position,
      // never the id of the other side.
      {"qualified_by_rename_target_not_its_name",
       WithQuery("select(product(Employee, rename(Department, D(did, dtitle))), EQ(dept,D.id))"),
       {"1:71: warning [name-read-as-number] fix 1:71+4=did"},
       {"qualified names are not supported"},
       1,
       "input.txt",
       {},
       WithQuery("select(product(Employee, rename(Department, D(did, dtitle))), EQ(dept,did))")},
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
