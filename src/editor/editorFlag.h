// The editor-active flag: true while the in-game mission editor is open.
// Markers, paths, cameras and the other editor-visible objects read it to
// decide what they show; only the editor manager writes it (on after every
// object entered the editor, off after every object left it). False at
// start-up; not saved. Main thread only.
#pragma once

bool isEditingMission();
void setEditingMission(bool editing);
