#pragma once

// Registers the program's decoders with the picture container. Called once,
// before the first look-up of the registry.
void RegisterStandardFileFormats();
