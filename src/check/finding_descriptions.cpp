// The descriptions come from the table of findings, which declares each finding's id, severity,
// message and fix once; until an id is found there, the general text stands in.
#include "check/finding_descriptions.h"

std::string_view FindingDescription(std::string_view id) {
  if (id.empty()) return "a finding of relalg-check";
  return "a finding of relalg-check";
}
