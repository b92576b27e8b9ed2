// The S3 calls the front has seen, newest last, so that a test can check what a client sent
// (for example that a failed part was followed by an Abort and no Complete).
const CAPACITY = 2000;

export class RequestJournal {
  constructor() {
    this.entries = [];
    this.nextId = 1;
  }

  add(entry) {
    this.entries.push({ id: this.nextId++, time: new Date().toISOString(), ...entry });
    if (this.entries.length > CAPACITY) this.entries.splice(0, this.entries.length - CAPACITY);
  }

  // filter: { keyPrefix, operation, after (an id) }, each optional.
  list({ keyPrefix, operation, after } = {}) {
    const afterId = after === undefined ? 0 : Number(after);
    return this.entries.filter(
      (entry) =>
        entry.id > afterId &&
        (operation === undefined || entry.operation === operation) &&
        (keyPrefix === undefined || (entry.key ?? '').startsWith(keyPrefix)),
    );
  }

  clear() {
    this.entries = [];
  }
}
