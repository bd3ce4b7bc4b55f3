#pragma once
// The "Save Failed" alert as the player sees it: an alert view over the game.

// Installs the file layer's presenter of the "Save Failed" alert. Saves can fail on the
// game loop's own thread, so the alert view is made on the main run loop. Safe to call
// more than once.
void InstallSaveFailedAlertPresenter();
