// The passport as the VISA services load it: resource names, the alias file
// and the resource manager operations.
#include "VisaFixture.h"

using namespace visatest;

using PassportTest = VisaFixture;

// Name1 (another interface) and Name3 (306 characters, over the limit of 255) are left out, but
// the numbering goes on past them. The lone dot in Name5 ends the list, so the valid Name6 is not
// found.
TEST_F(PassportTest, AliasListStopsAtTheFirstDotAndSkipsInvalidEntries)
{
    WriteAliases({"Name0=QVIB::192.168.1.10::INSTR", "Name1=GPIB0::5::INSTR", "Name2=QVIB::meter1",
                  "Name3=" + std::string("QVIB::") + std::string(300, 'h'), "Name4=QVIB::meter3::INSTR",
                  "Name5=.", "Name6=QVIB::meter2::INSTR"});
    OpenManager();
    EXPECT_EQ(FindAll("?*"),
              (std::vector<std::string>{"QVIB::192.168.1.10::INSTR", "QVIB::meter1", "QVIB::meter3::INSTR"}));
    // The pattern is in lower case and the names in upper case: matching ignores case, and the
    // names come back as written in the file.
    EXPECT_EQ(FindAll("qvib::meter?*"), (std::vector<std::string>{"QVIB::meter1", "QVIB::meter3::INSTR"}));
    ViStatus status = VI_SUCCESS;
    // The passport's sessions answer no attribute during a find.
    EXPECT_TRUE(FindAll("?*{VI_ATTR_TMO_VALUE==5000}", &status).empty());
    // A well-formed condition that no resource meets is an ordinary empty result, whereas the
    // single "=" below is a syntax error in the expression.
    EXPECT_EQ(status, VI_ERROR_RSRC_NFOUND);
    EXPECT_TRUE(FindAll("?*{VI_ATTR_TMO_VALUE=5000}", &status).empty());
    EXPECT_EQ(status, VI_ERROR_INV_EXPR);
}

// The keys are read from Name0 upwards, and the first missing one ends the list. This differs from
// an invalid entry, which is passed over.
TEST_F(PassportTest, MissingFirstKeyMeansNoAliases)
{
    WriteAliases({"Name1=QVIB::192.168.1.10::INSTR"});
    OpenManager();
    ViStatus status = VI_SUCCESS;
    EXPECT_TRUE(FindAll("?*", &status).empty());
    EXPECT_EQ(status, VI_ERROR_RSRC_NFOUND);
}

// The parse call comes before the file is rewritten, so the list in memory is the old one when the
// find runs. Without it the find could be the first to read the file and would see the new names.
TEST_F(PassportTest, AliasFileIsReadOnceWhileThePassportIsLoaded)
{
    WriteAliases({"Name0=QVIB::first"});
    OpenManager();
    ViUInt16 type = 0, num = 0;
    ASSERT_EQ(viParseRsrc(rm, "QVIB::x::INSTR", &type, &num), VI_SUCCESS);  // loads the list
    WriteAliases({"Name0=QVIB::second", "Name1=QVIB::third"});
    EXPECT_EQ(FindAll("?*"), std::vector<std::string>{"QVIB::first"});
    // A new load of the passport reads the file again.
    CloseManager();
    OpenManager();
    EXPECT_EQ(FindAll("?*"), (std::vector<std::string>{"QVIB::second", "QVIB::third"}));
}

// The only alias file is written under services/QVIB, so the name can come from nowhere else.
TEST_F(PassportTest, AliasFileUnderTheServicesFolderWhenNoneIsBesideThePassport)
{
    WriteAliases({"Name0=QVIB::fromservices"}, root / "services" / "QVIB");
    OpenManager();
    EXPECT_EQ(FindAll("?*"), std::vector<std::string>{"QVIB::fromservices"});
}

// A parse looks at the form of the name and needs no instrument: none is started here, and "QVIB"
// without a host still succeeds. "::" has no QVIB prefix and is not found.
TEST_F(PassportTest, ParseResourceNames)
{
    OpenManager();
    struct Case {
        std::string name;
        ViStatus status;
    } cases[] = {
        {"QVIB::host::INSTR", VI_SUCCESS},
        {"qvib::host::instr", VI_SUCCESS},
        {"QVIB::host", VI_SUCCESS},
        {"QVIB", VI_SUCCESS},
        {"QVIB0::host::INSTR", VI_ERROR_RSRC_NFOUND},
        {"QVIB:host::INSTR", VI_ERROR_RSRC_NFOUND},
        {"QVIB::host:::INSTR", VI_ERROR_RSRC_NFOUND},
        {"QVIB::host::INSTR::x", VI_ERROR_RSRC_NFOUND},
        {"GPIB0::5::INSTR", VI_ERROR_RSRC_NFOUND},
        {"::", VI_ERROR_RSRC_NFOUND},
        {"QVIB::" + std::string(300, 'h') + "::INSTR", VI_ERROR_RSRC_NFOUND},
    };
    for (const auto& c : cases) {
        // Neither value is a valid result here, so a successful parse has to write both the type
        // and the number.
        ViUInt16 type = 0xFFFF, num = 0xFFFF;
        EXPECT_EQ(viParseRsrc(rm, c.name.c_str(), &type, &num), c.status) << c.name;
        if (c.status == VI_SUCCESS) {
            EXPECT_EQ(type, VI_INTF_TCPIP) << c.name;
            EXPECT_EQ(num, 0) << c.name;
        }
    }
    ViUInt16 type = 0, num = 0;
    // The alias starts as "x", so the empty string expected below shows that the call wrote it.
    char cls[VI_FIND_BUFLEN] = {}, expanded[VI_FIND_BUFLEN] = {}, alias[VI_FIND_BUFLEN] = {'x'};
    ASSERT_EQ(viParseRsrcEx(rm, "qvib::meter1", &type, &num, cls, expanded, alias), VI_SUCCESS);
    EXPECT_STREQ(cls, "INSTR");
    // The expanded name is the normal form: the prefix in upper case and the omitted "::INSTR"
    // added, with the host unchanged.
    EXPECT_STREQ(expanded, "QVIB::meter1::INSTR");
    EXPECT_STREQ(alias, "");
}
