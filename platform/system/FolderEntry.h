// Telling what a folder's entry is while reading the folder.
#pragma once

#include <dirent.h>

// True for a regular file, or a link that ends at one, among the entries of
// `folder` (as read by readdir). The kind the folder gives is taken where it
// gives one, so that a big folder of files costs no stat per file.
bool IsRegularFileEntry(DIR *folder, const dirent *entry);
