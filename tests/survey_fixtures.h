// The scripted surveys that the dialogue tests run and that seed the
// fuzzers: their answers, and what the program must make of them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "survey.h"

namespace survey {

// A survey that runs to its end: its answers, the people each day, and
// whom the report names.
struct complete_survey {
  const char* what;          // the behaviour shown
  std::string answers;       // standard input
  std::vector<int> people;   // people asked on each day
  std::string lightest;      // the name reported
  std::int64_t weight;       // the weight reported
  std::string lightest_in_bytes = "";  // the name reported where each byte
                                       // of the input is a character, if
                                       // another (a UTF-8 character cut)

  // The name reported, where the input is UTF-8 or else.
  const std::string& lightest_read(bool in_utf8) const {
    return in_utf8 || lightest_in_bytes.empty() ? lightest : lightest_in_bytes;
  }
};

// Shown in test reports by what it shows.
inline void PrintTo(const complete_survey& c, std::ostream* os) { *os << c.what; }

// What follows a name to make her the one woman of a five-day survey,
// weighing 50.
inline const std::string one_woman_of_50 = "\nf\n50\n2\n" + quiet_days(4);

inline const complete_survey complete_surveys[] = {
    {"one woman a day; a later day's lighter woman replaces an earlier one",
     "Ana\nf\n60\n2\nBea\nf\n55\n2\nCarla\nf\n70\n2\nDora\nf\n50\n2\n"
     "Eva\nf\n52\n2\n",
     {1, 1, 1, 1, 1}, "Dora", 50},
    {"several people a day, only 1 continues the day",
     "Ana\nf\n60\n1\nBea\nf\n58\n1\nCarl\nm\n40\n2\n" + quiet_days(4),
     {3, 1, 1, 1, 1}, "Bea", 58},
    {"2, 0 and 7 all end the day",
     "A\nm\n1\n0\nB\nm\n1\n7\nC\nf\n3\n2\n" + quiet_days(2),
     {1, 1, 1, 1, 1}, "C", 3},
    {"a tie keeps the woman entered first",
     "Ana\nf\n50\n1\nBea\nf\n50\n2\n" + quiet_days(4),
     {2, 1, 1, 1, 1}, "Ana", 50},
    {"capital F, m and other answers are not women",
     "Ana\nF\n40\n1\nBeto\nm\n30\n1\nCris\nx\n20\n1\nDora\nf\n90\n2\n" +
         quiet_days(4),
     {4, 1, 1, 1, 1}, "Dora", 90},
    {"a sex word is judged by its first character",
     "Fe\nfemenino\n45\n2\n" + quiet_days(4), {1, 1, 1, 1, 1}, "Fe", 45},
    {"a woman of 999999 is not recorded; nobody recorded leaves 999999",
     "Ana\nf\n999999\n2\n" + quiet_days(4), {1, 1, 1, 1, 1}, "", 999999},
    {"negative weights compare as numbers",
     "Ana\nf\n3\n1\nBea\nf\n-5\n2\n" + quiet_days(4), {2, 1, 1, 1, 1}, "Bea",
     -5},
    {"a name of two words, reported whole",
     "Ana Maria\nf\n50\n2\n" + quiet_days(4), {1, 1, 1, 1, 1}, "Ana Maria",
     50},
    {"an empty name can be the one reported",
     "\nf\n50\n2\n" + quiet_days(4), {1, 1, 1, 1, 1}, "", 50},
    {"empty lines at sex, weight and another-person are skipped",
     "Ana\n\n\nf\n\n50\n\n\n2\n" + quiet_days(4), {1, 1, 1, 1, 1}, "Ana",
     50},
    {"weight and another-person typed ahead on the sex line",
     "Ana\nf 50 1\nBea\nf 45 2\n" + quiet_days(4), {2, 1, 1, 1, 1}, "Bea",
     45},
    {"55kg: 55 is stored, kg fails the next answer and is dropped",
     "Ana\nf\n55kg\nBea\nf\n60\n2\n" + quiet_days(3), {1, 1, 1, 1, 1}, "Ana",
     55},
    {"a failed another-person answer keeps the last one, here 1",
     "Ana\nm\n1\n1\nBea\nf\n50\nsi\nCris\nf\n40\n2\n" + quiet_days(4),
     {3, 1, 1, 1, 1}, "Cris", 40},
    {"a first another-person answer that is no number ends the day",
     "Ana\nf\n50\nsi\n" + quiet_days(4), {1, 1, 1, 1, 1}, "Ana", 50},
    {"a weight that is no number is never recorded",
     "Beto\nm\n30\n1\nEva\nf\nabc\nZoe\nf\n60\n2\n" + quiet_days(4),
     {3, 1, 1, 1, 1}, "Zoe", 60},
    {"a weight out of range is no number",
     "Eva\nf\n99999999999\n" + quiet_days(4),
     {1, 1, 1, 1, 1}, "", 999999},
    {"a long name is cut at 127 characters; the rest never spills",
     std::string(127, 'n') + "REST\nf\n50\n2\n" + quiet_days(4),
     {1, 1, 1, 1, 1}, std::string(127, 'n'), 50},
    // Cut inside a UTF-8 character, a name of UTF-8 loses the character
    // whole; bytes of other encodings are never taken for UTF-8. Where each
    // byte is a character (Windows-1252, the C locale), 127 bytes are kept.
    {"n tilde split after its first byte",
     std::string(126, 'a') + "\xC3\xB1" "and\xC3\xBA" + one_woman_of_50,
     {1, 1, 1, 1, 1}, std::string(126, 'a'), 50,
     std::string(126, 'a') + "\xC3"},
    {"n tilde whole at the end",
     std::string(125, 'a') + "\xC3\xB1xyz" + one_woman_of_50,
     {1, 1, 1, 1, 1}, std::string(125, 'a') + "\xC3\xB1", 50},
    {"euro sign split after two of its three bytes",
     std::string(125, 'a') + "\xE2\x82\xAC" "b" + one_woman_of_50,
     {1, 1, 1, 1, 1}, std::string(125, 'a'), 50,
     std::string(125, 'a') + "\xE2\x82"},
    {"Windows-1252 bytes are no UTF-8",
     std::string(126, 'a') + "\xF1\xE9" + one_woman_of_50, {1, 1, 1, 1, 1},
     std::string(126, 'a') + "\xF1", 50},
    {"a character that starts past the cut",
     std::string(127, 'a') + "\xC3\xB1" + one_woman_of_50, {1, 1, 1, 1, 1},
     std::string(127, 'a'), 50},
    {"a CR LF name whose CR is the last byte kept",
     std::string(126, 'c') + "\r" + one_woman_of_50, {1, 1, 1, 1, 1},
     std::string(126, 'c'), 50},
    {"answers written on Windows (CR LF)",
     "Ana\r\nf\r\n50\r\n2\r\nBea\r\nm\r\n1\r\n2\r\n" +
         quiet_days(3),
     {1, 1, 1, 1, 1}, "Ana", 50},
    {"a last line without a line feed still counts",
     quiet_days(4) + "Ana\nf\n50\n2", {1, 1, 1, 1, 1}, "Ana", 50},
    {"NUL and bytes above 0x7F stay in their own answer",
     std::string("A\0na\nf\n50\n2\n", 12) + "\xF1o\xF1o\nf\n40\n2\n" +
         quiet_days(3),
     {1, 1, 1, 1, 1}, "\xF1o\xF1o", 40},
};

// A survey whose input ends early: what is written up to that point.
struct cut_survey {
  const char* what;     // where the input ends
  std::string answers;  // standard input
  std::string output;   // all of standard output
};

// Shown in test reports by what it shows.
inline void PrintTo(const cut_survey& c, std::ostream* os) { *os << c.what; }

inline const cut_survey cut_surveys[] = {
    {"no input at all", "", day_header(1) + name_question + report("", 999999)},
    {"after a name", "Ana\n",
     day_header(1) + name_question + sex_question + report("", 999999)},
    {"after a sex answer: she is not recorded", "Ana\nf\n\n",
     day_header(1) + name_question + sex_question + weight_question +
         report("", 999999)},
    {"after a weight: she is recorded", "Ana\nf\n50",
     day_header(1) + person() + report("Ana", 50)},
    {"at a name on day 3", "Ana\nf\n50\n2\n" + quiet_day,
     questions({1, 1}) + day_header(3) + name_question + report("Ana", 50)},
    {"at the another-person question, after an answer of 1",
     "Ana\nf\n50\n1\nBea\nm\n60\n",
     day_header(1) + person() + person() + report("Ana", 50)},
    {"after a failed another-person answer of 1",
     "Ana\nf\n50\n1\nBea\nm\n60\nx\n",
     day_header(1) + person() + person() + name_question +
         report("Ana", 50)},
};

}  // namespace survey
