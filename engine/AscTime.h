#pragma once
#include <ctime>
#include <string>

// The text the C library's asctime gives, "Www Mmm dd hh:mm:ss yyyy\n", made
// here because the library's is undefined for fields out of range, and save
// times come from files: a weekday or month out of range reads "???", every
// number is written in full, and the year cannot overflow.
std::string AscTimeText(const std::tm& time);
