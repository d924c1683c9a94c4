/*
 * Turns the facts of a chosen or hovered entry into a plan the caller carries out, and keeps no
 * state between calls. PlanChoice settles workspaces, groups and command entries by kind alone,
 * then pins of recent entries, and calls isFolder last because it may ask the disk.
 */
#include "Folder/Ui/ChoiceRules.h"

namespace ChoiceRules
{

namespace
{

// Rests on the order of TFavoriteType: a kind inserted between these two bounds counts as recent.
bool IsRecentType(TFavoriteType type)
{
    return type >= ftRecentDialog && type <= ftRecentMedia;
}

TChoiceAction CommandAction(const TChoiceFacts &facts)
{
    // The part outranks the command: an "add" entry chosen at its pin toggles the pin and adds
    // nothing.
    if (facts.Part == fbPin || facts.Command == L"pin")
        return TChoiceAction::TogglePinOfTarget;
    if (facts.Command == L"add")
        return TChoiceAction::AddTargetToFavorites;
    if (facts.Command == L"remove")
        return TChoiceAction::RemoveTargetFromFavorites;
    return TChoiceAction::UnknownCommand;
}

} // namespace

TChoicePlan PlanChoice(const TChoiceFacts &facts, const std::function<bool()> &isFolder)
{
    TChoicePlan plan;
    if (facts.Part != fbPin)
        plan.Close = facts.InGroupList ? TMenuToClose::Group : TMenuToClose::Main;
    switch (facts.Type)
    {
    case ftWorkspace:
        plan.Action = facts.FolderProgram ? TChoiceAction::ShowWorkspaceWindow : TChoiceAction::OpenWorkspace;
        return plan;
    case ftGroup:
        plan.Action = TChoiceAction::ShowGroupMenu;
        return plan;
    case ftMenu:
        plan.Action = CommandAction(facts);
        return plan;
    default:
        break;
    }
    if (facts.Part == fbPin && IsRecentType(facts.Type))
    {
        plan.Action = TChoiceAction::TogglePinOfRecent;
        return plan;
    }
    // An empty isFolder counts as no folder, so the entry goes to StartFile.
    if (isFolder && isFolder())
    {
        plan.Action = facts.Part == fbWorkspace && !facts.FolderProgram ? TChoiceAction::OpenInTemporaryWorkspace
                                                                        : TChoiceAction::OpenFolder;
        plan.NoteDialogFolderUsed = facts.Type == ftRecentDialog;
        return plan;
    }
    plan.Action = TChoiceAction::StartFile;
    return plan;
}

THoverAction PlanDragHover(TFavoriteType type, const std::function<bool()> &isFolder)
{
    if (type == ftGroup)
        return THoverAction::ShowGroupMenu;
    // The kind is tested first, so other entries never cost a disk query.
    if ((type == ftFavorite || IsRecentType(type)) && isFolder && isFolder())
        return THoverAction::OpenFolder;
    return THoverAction::None;
}

} // namespace ChoiceRules
