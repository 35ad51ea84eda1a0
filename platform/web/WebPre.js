// Runs before the program's script sets itself up. The program's file name
// is its script's (tamborel.js for tamborel.html): the message box's title
// comes from it, as a desktop program's comes from its executable's. A page
// in one file names the program before this runs: its script has no file.
if (!Module['thisProgram'] && document.currentScript && document.currentScript.src) {
  Module['thisProgram'] = new URL(document.currentScript.src).pathname.split('/').pop();
}
