#pragma once

class BackupApplication;

// Makes the application show its messages in the program's message box and
// puts its Quit command on every screen. Call once, before the first screen.
void installScreens(BackupApplication &application);
