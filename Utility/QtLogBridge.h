#pragma once

// Routes the toolkit's messages into the log as "Qt: %s": debug at level 4,
// warnings at 2, critical and fatal at 1 (fatal then ends the process).
void InstallQtMessageHandler();
