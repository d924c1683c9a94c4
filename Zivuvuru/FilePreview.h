#pragma once
// The file preview that covers a pane. Until it arrives entering preview mode is declined.
class TZivuvuruInstance;

// Enters preview mode for the pane; false (logged) when it cannot.
bool ShowFilePreview(TZivuvuruInstance *pane);
