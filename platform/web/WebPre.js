// Runs before the program's script sets itself up. The program's file name
// is its script's (tamborel.js for tamborel.html): the message box's title
// comes from it, as a desktop program's comes from its executable's.
if (!Module['thisProgram'] && document.currentScript) {
  Module['thisProgram'] = new URL(document.currentScript.src).pathname.split('/').pop();
}
