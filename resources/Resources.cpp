// Keeps the resource object library non-empty; the resources themselves come
// from the .qrc files beside this one.
