/*
 * Drives the letter decoder from tables and compares the entire flag word after each step, so that
 * a stray change to another bit shows up as well as a missing one. Expected words are mostly built
 * from flag names through Word_Of, independently of the hexadecimal masks in the code under test.
 * Several tests count on starting from the initial flags and normal warning handling. Bits 57 to
 * 63 are filled on purpose in many cases, to show that the operations on flags leave them alone.
 * Messages about unknown letters are read from Pieces.
 */
#include "core/warnsw.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/opt.h"
#include "core/output.h"
#include "core/switch_letters_test_support.h"

namespace {

using namespace Warnsw;
using F = Warning_Family;

using Switch_Letters_Test::Pieces;
using WarnswTest = Switch_Letters_Test::Fixture;

// The flags may come in any order, and naming one twice changes nothing, as the masks are joined
// by "or". The two markers must not be passed, since they have no bit.
Warning_Flag_Word Word_Of(std::initializer_list<Warning_Flag> flags) {
  Warning_Flag_Word w = 0;
  for (Warning_Flag f : flags) w |= Flag_Mask(f);
  return w;
}

const Warning_Flag_Word Other_Settings = ~All_Flags;  // bits 57 to 63

TEST_F(WarnswTest, EnumerationAndInitialFlags) {
  EXPECT_STREQ(Warning_Flag_Image(No_Such_Warning), "NO_SUCH_WARNING");
  EXPECT_STREQ(Warning_Flag_Image(Address_Clause_Overlay_Warnings),
               "ADDRESS_CLAUSE_OVERLAY_WARNINGS");
  EXPECT_STREQ(Warning_Flag_Image(Warn_On_Warnings_Off), "WARN_ON_WARNINGS_OFF");
  // The first and last real flags mark the ends of the range. The two markers before them explain
  // the distance of 2 between value and bit.
  EXPECT_EQ(Flag_Bit(Address_Clause_Overlay_Warnings), 0);
  EXPECT_EQ(Flag_Bit(Warn_On_Warnings_Off), 56);
  // Comparing the whole word also proves that bits 57 to 63 start as zero. The twenty names spell
  // out the constant Initial_Warning_Flags, so a flag inserted in the middle of the enumeration,
  // which shifts the later bits, makes this fail.
  EXPECT_EQ(Save_Warning_Flags(), Word_Of({Address_Clause_Overlay_Warnings,
                                           Elab_Warnings,
                                           Implementation_Unit_Warnings,
                                           Warning_Doc_Switch,
                                           Warn_On_Ada_2005_Compatibility,
                                           Warn_On_Ada_2012_Compatibility,
                                           Warn_On_Ada_2022_Compatibility,
                                           Warn_On_Assertion_Failure,
                                           Warn_On_Assumed_Low_Bound,
                                           Warn_On_Biased_Representation,
                                           Warn_On_Export_Import,
                                           Warn_On_No_Value_Assigned,
                                           Warn_On_Questionable_Missing_Parens,
                                           Warn_On_Reverse_Bit_Order,
                                           Warn_On_Size_Alignment,
                                           Warn_On_Suspicious_Contract,
                                           Warn_On_Suspicious_Modulus_Value,
                                           Warn_On_Unchecked_Conversion,
                                           Warn_On_Unknown_Compile_Time_Warning,
                                           Warn_On_Unrecognized_Pragma}));
}

// Covers the letters that stand for a single flag: 20 plain, 23 dot and 6 underscore. The special
// letters are left to the tests below.
TEST_F(WarnswTest, FlagLettersSetAndClear) {
  struct Case {
    F Family;
    char Letter;
    Warning_Flag Flag;
  };
  const Case cases[] = {
      {F::Plain, 'b', Warn_On_Bad_Fixed_Value},
      {F::Plain, 'c', Constant_Condition_Warnings},
      {F::Plain, 'd', Warn_On_Dereference},
      {F::Plain, 'f', Check_Unreferenced_Formals},
      {F::Plain, 'g', Warn_On_Unrecognized_Pragma},
      {F::Plain, 'h', Warn_On_Hiding},
      {F::Plain, 'i', Implementation_Unit_Warnings},
      {F::Plain, 'j', Warn_On_Obsolescent_Feature},
      {F::Plain, 'k', Warn_On_Constant},
      {F::Plain, 'l', Elab_Warnings},
      {F::Plain, 'm', Warn_On_Modified_Unread},
      {F::Plain, 'o', Address_Clause_Overlay_Warnings},
      {F::Plain, 'p', Ineffective_Inline_Warnings},
      {F::Plain, 'q', Warn_On_Questionable_Missing_Parens},
      {F::Plain, 'r', Warn_On_Redundant_Constructs},
      {F::Plain, 't', Warn_On_Deleted_Code},
      {F::Plain, 'v', Warn_On_No_Value_Assigned},
      {F::Plain, 'w', Warn_On_Assumed_Low_Bound},
      {F::Plain, 'x', Warn_On_Export_Import},
      {F::Plain, 'z', Warn_On_Unchecked_Conversion},
      {F::Dot, 'a', Warn_On_Assertion_Failure},
      {F::Dot, 'b', Warn_On_Biased_Representation},
      {F::Dot, 'c', Warn_On_Unrepped_Components},
      {F::Dot, 'd', Warning_Doc_Switch},
      {F::Dot, 'f', Warn_On_Elab_Access},
      {F::Dot, 'h', Warn_On_Record_Holes},
      {F::Dot, 'i', Warn_On_Overlap},
      {F::Dot, 'j', Warn_On_Late_Primitives},
      {F::Dot, 'k', Warn_On_Standard_Redefinition},
      {F::Dot, 'l', List_Inherited_Aspects},
      {F::Dot, 'm', Warn_On_Suspicious_Modulus_Value},
      {F::Dot, 'n', Warn_On_Atomic_Synchronization},
      {F::Dot, 'o', Warn_On_All_Unread_Out_Parameters},
      {F::Dot, 'p', Warn_On_Parameter_Order},
      {F::Dot, 'q', Warn_On_Questionable_Layout},
      {F::Dot, 'r', Warn_On_Object_Renames_Function},
      {F::Dot, 's', Warn_On_Overridden_Size},
      {F::Dot, 't', Warn_On_Suspicious_Contract},
      {F::Dot, 'u', Warn_On_Unordered_Enumeration_Type},
      {F::Dot, 'v', Warn_On_Reverse_Bit_Order},
      {F::Dot, 'w', Warn_On_Warnings_Off},
      {F::Dot, 'y', List_Body_Required_Info},
      {F::Dot, 'z', Warn_On_Size_Alignment},
      {F::Underscore, 'a', Warn_On_Anonymous_Allocators},
      {F::Underscore, 'c', Warn_On_Unknown_Compile_Time_Warning},
      {F::Underscore, 'p', Warn_On_Pedantic_Checks},
      {F::Underscore, 'q', Warn_On_Ignored_Equality},
      {F::Underscore, 'r', Warn_On_Component_Order},
      {F::Underscore, 's', Warn_On_Ineffective_Predicate_Test},
  };
  for (const Case& c : cases) {
    // Adds the letter and the flag's name to a failure, as the words alone would be hard to read.
    SCOPED_TRACE(std::string(1, c.Letter) + " " + Warning_Flag_Image(c.Flag));
    // All 57 flags start off and the other settings on, so the lower-case letter must add exactly
    // one bit.
    Warning_Flags = Other_Settings;
    EXPECT_TRUE(Decode_Warning_Letter(c.Family, c.Letter));
    EXPECT_EQ(Save_Warning_Flags(), Other_Settings | Flag_Mask(c.Flag));
    // Now every bit starts on, and the upper-case letter must remove that one bit and nothing
    // else.
    Warning_Flags = ~Warning_Flag_Word{0};
    // The tables give lower-case letters only; 'b' - 'a' + 'A' is 'B'.
    EXPECT_TRUE(Decode_Warning_Letter(c.Family, static_cast<char>(c.Letter - 'a' + 'A')));
    EXPECT_EQ(Save_Warning_Flags(), ~Flag_Mask(c.Flag));
  }
}

TEST_F(WarnswTest, SpecialLettersKeepOtherSettings) {
  // Written out again as a number and then checked against the list of names in exempt, so a wrong
  // bit in either one is noticed.
  const Warning_Flag_Word all_but_exempt = 0x00CE'E977'C8B7'319E;
  // The flags that the dot letter 'g' turns on whatever their state was. Those it leaves alone are
  // in kept.
  const Warning_Flag_Word tool_set = Word_Of({Address_Clause_Overlay_Warnings,
                                              Check_Unreferenced,
                                              Check_Unreferenced_Formals,
                                              Check_Withs,
                                              Constant_Condition_Warnings,
                                              Ineffective_Inline_Warnings,
                                              Warn_On_Ada_2005_Compatibility,
                                              Warn_On_Ada_2012_Compatibility,
                                              Warn_On_Anonymous_Allocators,
                                              Warn_On_Assertion_Failure,
                                              Warn_On_Assumed_Low_Bound,
                                              Warn_On_Bad_Fixed_Value,
                                              Warn_On_Biased_Representation,
                                              Warn_On_Constant,
                                              Warn_On_Export_Import,
                                              Warn_On_Ineffective_Predicate_Test,
                                              Warn_On_Late_Primitives,
                                              Warn_On_Modified_Unread,
                                              Warn_On_No_Value_Assigned,
                                              No_Warn_On_Non_Local_Exception,
                                              Warn_On_Object_Renames_Function,
                                              Warn_On_Obsolescent_Feature,
                                              Warn_On_Overlap,
                                              Warn_On_Overridden_Size,
                                              Warn_On_Parameter_Order,
                                              Warn_On_Questionable_Layout,
                                              Warn_On_Questionable_Missing_Parens,
                                              Warn_On_Redundant_Constructs,
                                              Warn_On_Suspicious_Contract,
                                              Warn_On_Suspicious_Modulus_Value,
                                              Warn_On_Unchecked_Conversion,
                                              Warn_On_Unrecognized_Pragma});
  // These four are never turned on by plain 'A', dot 'e' or dot 'g', and never cleared by them
  // either. No_Warn_On_Non_Local_Exception is not among them because 'A' and 'g' always end with
  // it on.
  const Warning_Flag_Word kept = Word_Of({Elab_Info_Messages, Warning_Doc_Switch,
                                          Warn_On_Ada_2022_Compatibility, Warn_On_Elab_Access});
  // 'a' turns on all but these 24, which keep their state.
  const Warning_Flag_Word exempt = Word_Of({Address_Clause_Overlay_Warnings,
                                            Elab_Info_Messages,
                                            Elab_Warnings,
                                            Warning_Doc_Switch,
                                            Warn_On_Ada_2022_Compatibility,
                                            Warn_On_Atomic_Synchronization,
                                            Warn_On_Component_Order,
                                            Warn_On_Deleted_Code,
                                            Warn_On_Dereference,
                                            Warn_On_Elab_Access,
                                            Warn_On_Hiding,
                                            Warn_On_Ignored_Equality,
                                            No_Warn_On_Non_Local_Exception,
                                            Warn_On_Overridden_Size,
                                            Warn_On_Pedantic_Checks,
                                            Warn_On_Questionable_Layout,
                                            Warn_On_Record_Holes,
                                            Warn_On_Standard_Redefinition,
                                            Warn_On_Unknown_Compile_Time_Warning,
                                            Warn_On_Unordered_Enumeration_Type,
                                            List_Body_Required_Info,
                                            List_Inherited_Aspects,
                                            Warn_On_All_Unread_Out_Parameters,
                                            Warn_On_Warnings_Off});
  // The 33 flags that 'a' turns on and the 24 exempt ones together make up all 57.
  EXPECT_EQ(all_but_exempt, All_Flags & ~exempt);

  struct Case {
    F Family;
    char Letter;
    // Flag bits only; the loop below adds the settings of bits 57 to 63 to both.
    Warning_Flag_Word From, To;  // flags before and after
  };
  // A pattern with flags both on and off. Of the four in kept, bits 5, 11 and 14 are on and bit 26
  // is off, so the cases that start from it show that a kept flag is neither set nor cleared.
  const Warning_Flag_Word mixed = 0x0123'4567'89AB'CDEF & All_Flags;
  // Letters that turn flags on are tried from zero, and letters that clear them from a full word,
  // where a wrong mask shows. The second 'a' case starts from the exempt flags and must reach all
  // 57, because the letter adds flags and takes none away. The three 'g' cases tell flags that are
  // forced on from flags that are merely kept.
  const Case cases[] = {
      {F::Plain, 'a', 0, all_but_exempt},
      {F::Plain, 'a', exempt, All_Flags},
      {F::Plain, 'A', All_Flags, kept | Flag_Mask(No_Warn_On_Non_Local_Exception)},
      {F::Plain, 'A', 0, Flag_Mask(No_Warn_On_Non_Local_Exception)},
      {F::Plain, 'u', 0, 0xE},
      {F::Plain, 'U', All_Flags, All_Flags & ~Warning_Flag_Word{0xE}},
      {F::Plain, 'y', 0, 0x3000},
      {F::Plain, 'Y', All_Flags, All_Flags & ~Warning_Flag_Word{0x3000}},
      {F::Dot, 'e', 0, All_Flags & ~(kept | Flag_Mask(No_Warn_On_Non_Local_Exception))},
      {F::Dot, 'g', All_Flags, tool_set | kept},
      {F::Dot, 'g', 0, tool_set},
      {F::Dot, 'g', mixed, tool_set | (mixed & kept)},
      {F::Dot, 'x', 0, Flag_Mask(Warn_On_Non_Local_Exception)},
      {F::Dot, 'X', Flag_Mask(Warn_On_Non_Local_Exception),
       Flag_Mask(No_Warn_On_Non_Local_Exception)},
  };
  // Each case runs twice, with bits 57 to 63 all off and all on, so that an operation which sets
  // them and one which clears them are both caught.
  for (Warning_Flag_Word other : {Warning_Flag_Word{0}, Other_Settings}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, c.Letter) + " from " + std::to_string(c.From));
      // The word is set anew for each case, so no case depends on the one before.
      Warning_Flags = other | c.From;
      EXPECT_TRUE(Decode_Warning_Letter(c.Family, c.Letter));
      EXPECT_EQ(Save_Warning_Flags(), other | c.To);
    }
    Warning_Flags = other | mixed;
    // The direct call must give the same result as the dot letter 'g' from the same mixed start,
    // although the two use different keep masks.
    Set_Tool_Set_Warnings();
    EXPECT_EQ(Save_Warning_Flags(), other | tool_set | (mixed & kept));
  }
}

// Letters act in the order given: 'A' clears the unreferenced group, and the 'u' after it brings
// those three flags back without undoing the rest.
TEST_F(WarnswTest, SuppressAllThenUnreferenced) {
  ASSERT_TRUE(Decode_Warning_Letter(F::Plain, 'A'));
  ASSERT_TRUE(Decode_Warning_Letter(F::Plain, 'u'));
  // From the initial flags 'A' keeps the documentation switch and the Ada
  // 2022 compatibility (elaboration info and access were off).
  EXPECT_EQ(Save_Warning_Flags(), Word_Of({Check_Unreferenced, Check_Unreferenced_Formals,
                                           Check_Withs, No_Warn_On_Non_Local_Exception,
                                           Warning_Doc_Switch, Warn_On_Ada_2022_Compatibility}));
  // 'x' turns the warning on first, so that the 'X' after it has something to clear.
  ASSERT_TRUE(Decode_Warning_Letter(F::Dot, 'x'));
  ASSERT_TRUE(Decode_Warning_Letter(F::Dot, 'X'));
  EXPECT_FALSE(Warning_On(Warn_On_Non_Local_Exception));
}

TEST_F(WarnswTest, WarningHandlingLetters) {
  struct Case {
    char Letter;
    Opt::Warning_Treatment_Kind Kind;
  };
  // The order matters: each letter asks for a kind different from the one before. 'n' comes last
  // because Normal is also the starting value, and asking for it first would prove nothing.
  for (Case c : {Case{'e', Opt::Treat_As_Error}, Case{'E', Opt::Treat_Run_Time_Warnings_As_Errors},
                 Case{'s', Opt::Suppress}, Case{'n', Opt::Normal}}) {
    EXPECT_TRUE(Decode_Warning_Letter(F::Plain, c.Letter));
    EXPECT_EQ(Opt::Warnings_Handling, c.Kind) << c.Letter;
  }
  // These four letters change only the handling mode, so the flags must still be the initial ones.
  EXPECT_EQ(Save_Warning_Flags(), Initial_Warning_Flags);
}

// Three sorts of letter are refused: characters that are no letters, such as '#' and '1'; letters
// missing from the family's table, such as underscore 'b'; and upper-case forms of special letters
// that act in lower case only, such as plain 'N' and dot 'G'.
TEST_F(WarnswTest, UnrecognizedLetters) {
  struct Case {
    F Family;
    char Letter;
    // The line repeats the family's sign and the letter's own case, so "_Z" is not reported as
    // "_z".
    const char* Line;  // written when unknown letters are ignored
  };
  const Case cases[] = {
      {F::Plain, 'N', "unrecognized switch -vornwN ignored\n"},
      {F::Plain, 'S', "unrecognized switch -vornwS ignored\n"},
      {F::Plain, '#', "unrecognized switch -vornw# ignored\n"},
      {F::Dot, 'E', "unrecognized switch -vornw.E ignored\n"},
      {F::Dot, 'G', "unrecognized switch -vornw.G ignored\n"},
      {F::Dot, '1', "unrecognized switch -vornw.1 ignored\n"},
      {F::Underscore, 'b', "unrecognized switch -vornw_b ignored\n"},
      {F::Underscore, 'Z', "unrecognized switch -vornw_Z ignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // Emptied for each case, since the output of the previous case would otherwise still be there.
    Pieces.clear();
    Opt::Ignore_Unknown_Switch_Letters = false;
    EXPECT_FALSE(Decode_Warning_Letter(c.Family, c.Letter));
    // A refused letter is silent here: False leaves the report to the caller.
    EXPECT_TRUE(Pieces.empty());
    Opt::Ignore_Unknown_Switch_Letters = true;
    // The same letter now counts as accepted, and the only trace of it is the message.
    EXPECT_TRUE(Decode_Warning_Letter(c.Family, c.Letter));
    // The message is put together from several output calls but arrives as one piece, with its
    // line end.
    EXPECT_EQ(Pieces, std::vector<std::string>{c.Line});
    // Neither of the two calls may change a flag, whether the letter was refused or ignored.
    EXPECT_EQ(Save_Warning_Flags(), Initial_Warning_Flags);
    EXPECT_EQ(Opt::Warnings_Handling, Opt::Normal);
  }
}

TEST_F(WarnswTest, RestoreTakesTheFlagsOnly) {
  Warning_Flag_Word saved = Save_Warning_Flags();
  Warning_Flags = Other_Settings;
  // The saved word has every bit on except bit 28, while the current one has no flags on. The
  // result must take the flags from the saved word, including the one that is off.
  Restore_Warning_Flags(~Warning_Flag_Word{0} & ~Flag_Mask(Warn_On_Hiding));
  EXPECT_EQ(Save_Warning_Flags(), ~Flag_Mask(Warn_On_Hiding));
  Warning_Flags = 0;
  // The reverse for the upper bits: they are on in the saved word and off in the current one, and
  // must stay off. The result is therefore the word first saved, whose upper bits are zero.
  Restore_Warning_Flags(saved | Other_Settings);
  EXPECT_EQ(Save_Warning_Flags(), saved);
}

}  // namespace
