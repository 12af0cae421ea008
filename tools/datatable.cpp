// datatable.cpp -- the object order of zarvel2.dat.
#include "datatable.h"

// Ties each object number to its type and source file purely by position, so the row order is the
// data. The index constants in datatable.h rely on it: counting from 0, title.pcx lands on 15,
// smallexp0.pcx on 24, hit.wav on 32 and truck.pcx on 41. Inserting or moving an entry shifts
// those after it, so the constants must change too. An entry too many fails to compile, but one
// too few leaves a last element with type 0, which equals OBJ_BITMAP, and a null file.
const DataObject main_objects[MAIN_OBJECT_COUNT] = {
    {OBJ_BITMAP, "bigexp0.pcx"},  {OBJ_BITMAP, "bigexp1.pcx"},  {OBJ_BITMAP, "bigexp2.pcx"},
    {OBJ_BITMAP, "bigexp3.pcx"},  {OBJ_BITMAP, "bigexp4.pcx"},  {OBJ_BITMAP, "bigexp5.pcx"},
    {OBJ_BITMAP, "bigexp6.pcx"},  {OBJ_BITMAP, "bigexp7.pcx"},  {OBJ_BITMAP, "bigexp8.pcx"},
    {OBJ_BITMAP, "pointer.pcx"},  {OBJ_BITMAP, "resize.pcx"},   {OBJ_BITMAP, "crate.pcx"},
    {OBJ_BITMAP, "drum.pcx"},     {OBJ_BITMAP, "flag.pcx"},     {OBJ_PALETTE, "titlepal.pcx"},
    {OBJ_BITMAP, "title.pcx"},    {OBJ_PALETTE, "gamepal.pcx"}, {OBJ_BITMAP, "medal.pcx"},
    {OBJ_BITMAP, "star.pcx"},     {OBJ_BITMAP, "buoy.pcx"},     {OBJ_BITMAP, "shot.pcx"},
    {OBJ_BITMAP, "shell.pcx"},    {OBJ_BITMAP, "spark.pcx"},    {OBJ_BITMAP, "missile.pcx"},
    {OBJ_BITMAP, "smallexp0.pcx"}, {OBJ_BITMAP, "smallexp1.pcx"}, {OBJ_BITMAP, "smallexp2.pcx"},
    {OBJ_BITMAP, "smallexp3.pcx"}, {OBJ_BITMAP, "smallexp4.pcx"}, {OBJ_BITMAP, "smallexp5.pcx"},
    {OBJ_BITMAP, "smallexp6.pcx"}, {OBJ_FONT, "font.pcx"},      {OBJ_SAMPLE, "hit.wav"},
    {OBJ_SAMPLE, "blast.wav"},    {OBJ_SAMPLE, "death.wav"},    {OBJ_SAMPLE, "cannon.wav"},
    {OBJ_SAMPLE, "unitgun.wav"},  {OBJ_SAMPLE, "missile.wav"},  {OBJ_SAMPLE, "respawn.wav"},
    {OBJ_SAMPLE, "chat.wav"},     {OBJ_SAMPLE, "quit.wav"},     {OBJ_BITMAP, "truck.pcx"},
    {OBJ_BITMAP, "ptboat.pcx"},   {OBJ_BITMAP, "tank.pcx"},     {OBJ_BITMAP, "gunship.pcx"},
};
