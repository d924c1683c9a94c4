// The tests of this exe reach hints whose flags their settings left unset: there a hint is dismissed
// at once instead of waiting modally for a user. The hints' own tests, which show them for real, have
// an exe of their own.
#include "Zivuvuru/Hints/Hints.h"

namespace
{

void DismissHint(TfrmHints &)
{
}
const bool hintsDismissed = (HintsTesting::SetModalHook(DismissHint), true);

} // namespace
