// The shell's key-value store: one JSON file per name in the program's data
// folder, shared by every window of the run and saved automatically.
import { invokePlugin } from "./core";

export interface StoreOptions {
  // true (the default): save shortly after each change; a number: save that
  // many milliseconds after the last change; false: save only on save().
  autoSave?: boolean | number;
}

interface GetAnswer {
  exists: boolean;
  value?: unknown;
}

function storeCall<T>(command: string, args: Record<string, unknown>): Promise<T> {
  return invokePlugin<T>("store", command, args);
}

export class Store {
  readonly rid: number;
  readonly path: string;

  constructor(rid: number, path: string) {
    this.rid = rid;
    this.path = path;
  }

  async get<T>(key: string): Promise<T | undefined> {
    const answer = await storeCall<GetAnswer>("get", { rid: this.rid, key });
    return answer && answer.exists ? (answer.value as T) : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    if (value === undefined) throw new Error("a store value must be JSON (not undefined)");
    await storeCall<null>("set", { rid: this.rid, key, value });
  }

  // Resolves to whether the key was there.
  delete(key: string): Promise<boolean> {
    return storeCall<boolean>("delete", { rid: this.rid, key });
  }

  has(key: string): Promise<boolean> {
    return storeCall<boolean>("has", { rid: this.rid, key });
  }

  keys(): Promise<string[]> {
    return storeCall<string[]>("keys", { rid: this.rid });
  }

  values<T = unknown>(): Promise<T[]> {
    return storeCall<T[]>("values", { rid: this.rid });
  }

  entries<T = unknown>(): Promise<[string, T][]> {
    return storeCall<[string, T][]>("entries", { rid: this.rid });
  }

  length(): Promise<number> {
    return storeCall<number>("length", { rid: this.rid });
  }

  // Removes every key (saved like any other change).
  async clear(): Promise<void> {
    await storeCall<null>("clear", { rid: this.rid });
  }

  // Back to the store's defaults (none: the same as clear).
  async reset(): Promise<void> {
    await storeCall<null>("reset", { rid: this.rid });
  }

  // Writes the file now.
  async save(): Promise<void> {
    await storeCall<null>("save", { rid: this.rid });
  }

  // Reads the file again, replacing the values in memory.
  async reload(): Promise<void> {
    await storeCall<null>("reload", { rid: this.rid });
  }
}

// Opens (or joins the already open) store of the file `path`.
export async function load(path: string, options?: StoreOptions): Promise<Store> {
  const autoSave = options?.autoSave ?? true;
  const rid = await storeCall<number>("load", { path, options: { autoSave } });
  if (typeof rid !== "number") throw new Error("the store gave no handle");
  return new Store(rid, path);
}

// The store of `path` if some window already opened it, else undefined.
export async function getStore(path: string): Promise<Store | undefined> {
  const rid = await storeCall<number | null>("get_store", { path });
  return typeof rid === "number" ? new Store(rid, path) : undefined;
}
