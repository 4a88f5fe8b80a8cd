// The new-file skeleton: the empty project behind the "New" command. The command copies it, gives
// the copy a fresh vid and stamps its `lastmodify`, so the placeholder vid and the 0 never reach a
// user's project. A data block, inlined as it stands.
window.QUVO3DnewfileJson = {
  "vid": "vid0000012345",
  "lastmodify": 0,
  "fileformat": "quvo3d",
  "name": "Neues Projekt",
  "visible": true,
  "objects": [],
  "attachments": []
};
