// Tells a test's player where the canvas's cursor is (exec'd after
// steps.cs). The player presses F8 through the X server after its moves;
// the X server hands the key over after them, so once two more frames have
// been drawn the client has counted every move it is going to count (a
// locked mouse is read once a frame), and the mod logs
// "cursor report <n> <x> <y>", n counting the asks from 1. A move the
// locked mouse lost (the pointer moved again before the window's warp back
// to the centre arrived) shows as a cursor short of its target, and the
// player moves again. The global map sees the key before any control.

$CursorReport::Asked = 0;

function cursorReportAsk()
{
   $CursorReport::Asked++;
   stepsAfterFrames(2, "cursorReportTell", $CursorReport::Asked);
}

function cursorReportTell(%n)
{
   %at = Canvas.getCursorPos();
   echo("cursor report " @ %n SPC mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1)));
}

GlobalActionMap.bindCmd(keyboard, "f8", "cursorReportAsk();", "");
