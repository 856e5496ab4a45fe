// What the holder of the web profile leaves in its lock file, and what a second start makes of it.
#include <gtest/gtest.h>

#include <string>

#include "core/single_instance.h"

using namespace tarrowin;

// Each edition and pid, up to 4194304, must come back unchanged after holder_record and then
// read_holder_record.
TEST(SingleInstance, TheHolderRecordReadsBackAsWritten) {
    for (const Edition e : {Edition::normal, Edition::portable}) {
        for (const long pid : {1L, 4321L, 4194304L}) {
            const auto back = read_holder_record(holder_record(pid, e));
            ASSERT_TRUE(back.has_value()) << holder_record(pid, e);
            EXPECT_EQ(back->pid, pid);
            EXPECT_EQ(back->edition, e);
        }
    }
}

// A record needs a positive decimal pid that fits, one space, a known edition and a final line
// break, so '4321 portable' without the break counts as cut.
TEST(SingleInstance, APartOrForeignRecordIsNone) {
    // A holder that has emptied the file and not yet written, or one cut in the middle.
    for (const char* text :
         {"", "4321", "4321 ", "4321 portable", "4321 port\n", " normal\n", "0 normal\n", "-5 normal\n",
          "12a normal\n", "4321 normal extra\n", "4321  normal\n", "99999999999999999999 normal\n"})
        EXPECT_FALSE(read_holder_record(text).has_value()) << '"' << text << '"';
}

// Without an answer the result is not_answering, whatever the holder; with an answer, an unknown
// holder or the same edition gives handed_over, and a different edition gives other_edition.
TEST(SingleInstance, WhatASecondStartDoes) {
    const ProfileHolder normal{10, Edition::normal}, portable{11, Edition::portable};
    struct Case {
        bool answered;
        std::optional<ProfileHolder> holder;
        Edition mine;
        SecondStart want;
    } cases[] = {
        {true, normal, Edition::normal, SecondStart::handed_over},
        {true, portable, Edition::portable, SecondStart::handed_over},
        {true, std::nullopt, Edition::portable, SecondStart::handed_over},
        {true, normal, Edition::portable, SecondStart::other_edition},
        {true, portable, Edition::normal, SecondStart::other_edition},
        {false, normal, Edition::normal, SecondStart::not_answering},
        {false, portable, Edition::normal, SecondStart::not_answering},
        {false, std::nullopt, Edition::normal, SecondStart::not_answering},
    };
    // A missing holder prints as pid 0 in the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(second_start(c.answered, c.holder, c.mine), c.want)
            << c.answered << " " << (c.holder ? c.holder->pid : 0) << " " << static_cast<int>(c.mine);
}
