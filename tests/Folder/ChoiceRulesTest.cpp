// What a choice of an entry means, by its kind, its part and the program the menu serves.
#include <gtest/gtest.h>

#include "Folder/Ui/ChoiceRules.h"

using namespace ChoiceRules;

namespace
{

using A = TChoiceAction;
using C = TMenuToClose;

// Each row is turned into a TChoiceFacts and given to PlanChoice together with a callback that
// answers whether the entry is a folder. The result is compared as a whole: the action, the menu
// to close and whether the use is noted. The callback counts its calls, so a row also fails when
// the right plan was reached by asking the disk needlessly.
TEST(ChoiceRules, AChoiceActsByKindAndPartAndClosesTheMenuUnlessItPins)
{
    // Read together, the rows show which fact wins. The pin part comes before the command text:
    // add chosen by its pin part toggles the pin and leaves the menu open, while the pin command
    // chosen by its main part does the same and closes it. An entry in a group's list closes the
    // group's menu instead of the main one. An unknown command still closes the menu.
    struct Case
    {
        const char *Name;
        TFavoriteType Type;
        TFolderButton Part;
        const wchar_t *Command;
        bool FolderProgram, InGroupList, IsFolder;
        TChoicePlan Plan;
    } cases[] = {
        // clang-format off
        // {name,
        // type, part, command, folder program, in a group list, is a folder, {action, menu to close, note used}}
        {"folder, main part",
        ftFavorite,       fbMain,      L"",       false, false, true,  {A::OpenFolder,                C::Main,  false}},
        {"folder in a group's list",
        ftFavorite,       fbTab,       L"",       false, true,  true,  {A::OpenFolder,                C::Group, false}},
        {"folder, workspace part",
        ftFavorite,       fbWorkspace, L"",       false, false, true,  {A::OpenInTemporaryWorkspace,  C::Main,  false}},
        {"folder program: workspace part goes to the target",
        ftFavorite,       fbWorkspace, L"",       true,  false, true,  {A::OpenFolder,                C::Main,  false}},
        {"file",
        ftFavorite,       fbMain,      L"",       false, false, false, {A::StartFile,                 C::Main,  false}},
        {"recent dialog folder is noted as used",
        ftRecentDialog,   fbVertical,  L"",       false, false, true,  {A::OpenFolder,                C::Main,  true}},
        {"recent dialog folder to a temporary workspace",
        ftRecentDialog,   fbWorkspace, L"",       false, false, true,  {A::OpenInTemporaryWorkspace,  C::Main,  true}},
        {"recent pin part pins and stays",
        ftRecentZivuvuru, fbPin,       L"",       false, false, true,  {A::TogglePinOfRecent,         C::None,  false}},
        {"pinned recent folder unpins",
        ftRecentPin,      fbPin,       L"",       false, false, true,  {A::TogglePinOfRecent,         C::None,  false}},
        {"group",
        ftGroup,          fbMain,      L"",       false, false, true,  {A::ShowGroupMenu,             C::Main,  false}},
        {"group of a group's list",
        ftGroup,          fbMain,      L"",       false, true,  true,  {A::ShowGroupMenu,             C::Group, false}},
        {"workspace in the main program",
        ftWorkspace,      fbMain,      L"",       false, false, false, {A::OpenWorkspace,             C::Main,  false}},
        {"workspace in the folder program",
        ftWorkspace,      fbMain,      L"",       true,  false, false, {A::ShowWorkspaceWindow,       C::Main,  false}},
        {"add command",
        ftMenu,           fbMain,      L"add",    true,  false, false, {A::AddTargetToFavorites,      C::Main,  false}},
        {"remove command",
        ftMenu,           fbMain,      L"remove", true,  false, false, {A::RemoveTargetFromFavorites, C::Main,  false}},
        {"a command's pin part pins and stays",
        ftMenu,           fbPin,       L"add",    true,  false, false, {A::TogglePinOfTarget,         C::None,  false}},
        {"pin command",
        ftMenu,           fbMain,      L"pin",    true,  false, false, {A::TogglePinOfTarget,         C::Main,  false}},
        {"unknown command",
        ftMenu,           fbMain,      L"what",   true,  false, false, {A::UnknownCommand,            C::Main,  false}},
        // clang-format on
    };
    for (const Case &c : cases)
    {
        TChoiceFacts facts;
        facts.Type = c.Type;
        facts.Part = c.Part;
        facts.Command = c.Command;
        facts.FolderProgram = c.FolderProgram;
        facts.InGroupList = c.InGroupList;
        int asked = 0;
        // The folder question is passed as a function rather than as a ready value, so that
        // PlanChoice can decide on a group, a workspace or a command without touching the disk,
        // where an answer can take long.
        const TChoicePlan plan = PlanChoice(facts, [&] {
            ++asked;
            return c.IsFolder;
        });
        EXPECT_EQ(plan, c.Plan) << c.Name;
        // The disk is asked only where the answer decides.
        const bool folderOrFile = c.Type == ftFavorite || (c.Type >= ftRecentDialog && c.Part != fbPin);
        // The comparison with ftRecentDialog relies on the order of TFavoriteType: the recent
        // kinds must be numbered from it upwards, and groups, workspaces and commands below it. A
        // new kind added at the end counts as recent here. A pinning choice needs no answer, hence
        // the exception for fbPin.
        EXPECT_EQ(asked, folderOrFile ? 1 : 0) << c.Name;
    }
}

// A drag resting on an entry opens a folder or a group's menu, whatever the part; a file, a workspace
// or a command opens nothing, and only a favourite or recent entry makes the disk answer.
TEST(ChoiceRules, ADragRestingOnAnEntryOpensFoldersAndGroupsOnly)
{
    using H = THoverAction;
    // Some rows set IsFolder against the kind on purpose. A group opens its menu with either
    // value, and a workspace or command opens nothing even with true, which shows that the kind
    // decides and the flag is not consulted.
    const struct
    {
        TFavoriteType Type;
        bool IsFolder;
        H Action;
        bool AsksDisk;
    } cases[] = {
        {ftFavorite, true, H::OpenFolder, true},       {ftFavorite, false, H::None, true},
        {ftRecentDialog, true, H::OpenFolder, true},   {ftRecentQuorvelle, true, H::OpenFolder, true},
        {ftRecentZivuvuru, true, H::OpenFolder, true}, {ftRecentPin, true, H::OpenFolder, true},
        {ftRecentMedia, true, H::OpenFolder, true},    {ftRecentMedia, false, H::None, true},
        {ftGroup, false, H::ShowGroupMenu, false},     {ftGroup, true, H::ShowGroupMenu, false},
        {ftWorkspace, true, H::None, false},           {ftMenu, true, H::None, false},
    };
    for (const auto &c : cases)
    {
        int asked = 0;
        // PlanDragHover takes no part of the entry, so unlike a choice, a drag over the pin part
        // of a recent folder opens the folder.
        EXPECT_EQ(PlanDragHover(c.Type,
                                [&] {
                                    ++asked;
                                    return c.IsFolder;
                                }),
                  c.Action)
            << "type " << c.Type << " folder " << c.IsFolder;
        // Exactly one question is allowed where the disk matters. A second one would repeat the
        // wait while the user is still dragging.
        EXPECT_EQ(asked, c.AsksDisk ? 1 : 0) << "type " << c.Type;
    }
}

} // namespace
