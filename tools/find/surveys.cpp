#include "surveys.h"
Columns SurveyColumns(const FindOptions&) { return Columns(); }
int AnswerSurvey(const Database*, const MatchRule&, const std::vector<GivenEnergy>&, FILE*, FILE*) { return 0; }
