/*
 * Checks the error, value, file and point lists by themselves, without a document around them.
 * Positions count from one, and a refused call raises an error whose number errorNumberOf takes
 * from the lambda it runs. Each test builds its own list and shares no state with the others, but
 * within a test the steps build on each other, so their order matters.
 */
#include "CvCollections.h"
#include "CvFactory.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace cvdata;


TEST(CvErrorsTest, KeepsOrderAndClears) {
    auto errs = NewErrors();
    errs->Add(457, "src", "a,b");
    // Add hands back the new item, and Item(2) below must give the same object.
    auto second = errs->Add(-2147221479, "frm.ICvCallBack_FileChanged", "", "");
    ASSERT_EQ(errs->Count(), 2);
    EXPECT_EQ(errs->Item(1)->Number(), 457);
    EXPECT_EQ(errs->Item(1)->Description(), "a,b");
    EXPECT_EQ(errs->Item(2), second);
    EXPECT_EQ(errorNumberOf([&] { errs->Item(3); }), err::IndexOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { errs->Item(0); }), err::IndexOutOfRange);
    errs->Clear();
    EXPECT_EQ(errs->Count(), 0);
}

TEST(CvListTest, ItemsByPositionAndKey) {
    auto l = NewList();
    l->Add(3, "tbNew");
    l->Add(0, "tbSave");
    l->Add(QVariant(7));   // no key
    ASSERT_EQ(l->Count(), 3);
    EXPECT_EQ(l->Item(1)->Value().toInt(), 3);
    EXPECT_EQ(l->Item("tbSave")->Value().toInt(), 0);
    // The type inside the variant decides the lookup: a number, even a 16-bit one, is a position
    // and a string is a key.
    EXPECT_EQ(l->Item(QVariant(int16_t(3)))->Value().toInt(), 7);
    EXPECT_EQ(l->Item(QVariant(QStringLiteral("tbNew")))->Value().toInt(), 3);
    l->Item("tbSave")->setValue(2);
    EXPECT_EQ(l->Item(2)->Value().toInt(), 2);
    EXPECT_EQ(errorNumberOf([&] { l->Add(1, "tbNew"); }), err::DuplicateKey);
    EXPECT_EQ(errorNumberOf([&] { l->Item("nope"); }), err::KeyNotFound);
    EXPECT_EQ(errorNumberOf([&] { l->Item(4); }), err::IndexOutOfRange);
    // Removing by position has to drop the key as well, or Exists would still find it.
    l->Remove(1);
    EXPECT_FALSE(l->Exists("tbNew"));
    l->Clear();
    EXPECT_EQ(l->Count(), 0);
}

TEST(CvFileListTest, DuplicateFileRaises457AndInsertKeepsOrder) {
    int changes = 0;
    // Room for three files, and a callback that runs on changes: two Adds and one Insert make the
    // count 3.
    CvFileList files(3, [&] { ++changes; });
    files.Add("/d/a.lim", "/d/a.lim");
    files.Add("/d/c.lim");
    files.Insert("/d/b.lim", 2, "/d/b.lim");
    EXPECT_EQ(files.FileNames(), QStringList({"/d/a.lim", "/d/b.lim", "/d/c.lim"}));
    EXPECT_EQ(changes, 3);
    // Remove leaves b and c, so adding b again meets its key. The refused Add leaves the count at
    // 2.
    EXPECT_EQ(errorNumberOf([&] { files.Remove(1); files.Add("/d/b.lim", "/d/b.lim"); }), err::DuplicateKey);
    EXPECT_EQ(files.Count(), 2);
    files.Add("/d/x.lim");
    EXPECT_EQ(errorNumberOf([&] { files.Add("/d/y.lim"); }), err::ListFull);
}

TEST(CvPointListTest, InsertRemoveAndCap) {
    CvPointList pts(3);
    pts.Add(1e6, 10);
    pts.Add(3e6, 30);
    auto p = pts.Insert(2e6, 20, 2);
    EXPECT_EQ(pts.Item(2), p);
    EXPECT_DOUBLE_EQ(pts.Item(3)->Frequency(), 3e6);
    EXPECT_EQ(errorNumberOf([&] { pts.Add(4e6, 0); }), err::ListFull);
    pts.Remove(1);
    EXPECT_DOUBLE_EQ(pts.Item(1)->Value(), 20);
    // Two points are left under a cap of three, so this error is about position 4 and not about a
    // full list.
    EXPECT_EQ(errorNumberOf([&] { pts.Insert(5e6, 0, 4); }), err::IndexOutOfRange);
}
