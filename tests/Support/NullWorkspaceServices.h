/*
 * Implements the whole workspace services interface as a pass-through with an optional target.
 * Each call goes to the next implementation with its arguments unchanged, and its answer comes
 * back as it is. Without a target, the calls that return a value report failure and the others do
 * nothing.
 */
#pragma once
// Open routines that open nothing: every call answers false and does nothing, or, with an
// implementation to hand on to, goes there. A test's or bench's own services override only the
// calls they record or time.
#include <string>

#include "Zivuvuru/Workspace/OpenRoutines.h"

namespace TestSupport
{

class NullWorkspaceServices : public IWorkspaceServices
{
  public:
    // With the default null nothing is forwarded. The next implementation is not owned, so it must
    // outlive this object.
    explicit NullWorkspaceServices(IWorkspaceServices *next = nullptr) : next_(next)
    {
    }
    bool OpenInForegroundWorkspace(const std::wstring &path, bool beepOnFail) override
    {
        // The null test comes first and short-circuits, so a missing target gives false without a
        // call; the other bool methods work the same way.
        return next_ && next_->OpenInForegroundWorkspace(path, beepOnFail);
    }
    bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                  int monitor, bool flash) override
    {
        return next_ && next_->ActivateExistingZivuvuru(path, fileName, registerPending, monitor, flash);
    }
    bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileName, bool registerPending, int monitor,
                             bool flash) override
    {
        return next_ && next_->OpenPathInWorkspace(path, fileName, registerPending, monitor, flash);
    }
    bool OpenNewTempWorkspace(const std::wstring &path, int monitor, bool beepOnFail) override
    {
        return next_ && next_->OpenNewTempWorkspace(path, monitor, beepOnFail);
    }
    bool ShowWorkspace(const std::wstring &name, int monitor) override
    {
        return next_ && next_->ShowWorkspace(name, monitor);
    }
    bool ShowAutoLoadWorkspaces() override
    {
        return next_ && next_->ShowAutoLoadWorkspaces();
    }
    void StartInHelpMode() override
    {
        // There is no result to report, so a missing target just makes this a no-op.
        if (next_)
            next_->StartInHelpMode();
    }
    void HideAllWorkspaces() override
    {
        if (next_)
            next_->HideAllWorkspaces();
    }
    void HintShow(int kind) override
    {
        if (next_)
            next_->HintShow(kind);
    }
    bool DisableHint(int kind) override
    {
        return next_ && next_->DisableHint(kind);
    }

  private:
    // Borrowed and never deleted here; private, so a derived class forwards by calling the base
    // method.
    IWorkspaceServices *next_;
};

} // namespace TestSupport
