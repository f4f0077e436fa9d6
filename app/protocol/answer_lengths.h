// The smallest answer packet, per code, that the program reads.
//
// Each entry is the highest offset that the link or the receiver of the answer's event reads,
// plus one (offsets count from the packet's first byte, header included). CDeviceAnswers::Dispatch
// drops a shorter packet before anything reads it, so that every read of an answer is within
// the packet; the record views of answer_records.h check their offsets against this table when
// they are compiled.
#pragma once

#include <cstddef>
#include <cstdint>

struct AnswerShape {
    uint16_t code;
    uint16_t minLength;
};

// Every answer the link handles.
inline constexpr AnswerShape kAnswerShapes[] = {
    {1, 49},    {2, 30},    {3, 30},    {4, 7},     {5, 5},     {6, 18},    {7, 5},
    {8, 22},    {9, 4},     {10, 38},   {11, 189},  {12, 4},    {14, 4},    {15, 4},
    {16, 13},   {17, 39},   {30, 5},    {31, 4},    {32, 4},    {33, 4},    {34, 6},
    {35, 4},    {36, 7},    {37, 4},    {38, 39},   {61, 30},   {62, 7},    {63, 37},
    {64, 9},    {65, 9},    {66, 9},    {67, 142},  {68, 172},  {69, 109},  {70, 8},
    {71, 6},    {72, 39},   {73, 4},    {74, 4},    {91, 31},   {92, 8},    {93, 16},
    {94, 9},    {95, 9},    {96, 9},    {97, 12},   {98, 4},    {99, 13},   {100, 107},
    {101, 170}, {102, 9},   {103, 170}, {104, 4},   {105, 7},   {106, 5},   {107, 86},
    {108, 208}, {120, 9},   {122, 6},   {123, 6},   {124, 6},   {125, 6},   {126, 4},
    {150, 7},   {151, 4},   {153, 4},   {180, 8},   {182, 11},  {183, 53},  {184, 4},
    {200, 6},   {201, 4},   {211, 4},
};

// Smallest packet (header included) that the handling of an answer code reads, so that a
// shorter one is dropped instead of being read past its end; 0 for codes without handling.
constexpr size_t AnswerMinLength(uint16_t code)
{
    for (const AnswerShape& a : kAnswerShapes)
        if (a.code == code)
            return a.minLength;
    return 0;
}
