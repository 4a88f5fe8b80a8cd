// Dropping files on the 3D view as a user does: the pointer moves over the middle of the view and
// the drag events go to the element under it at its position, as the browser hands a drop over.
// `files` are {name, text}.
export async function dropOnView(page, files) {
  const box = await page.locator('#three-container').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.evaluate(({ list, x, y }) => {
    const transfer = new DataTransfer();
    for (const file of list) transfer.items.add(new File([file.text], file.name));
    const target = document.elementFromPoint(x, y);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: transfer }));
    }
  }, { list: files, x, y });
}
