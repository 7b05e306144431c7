-- What the database keeps true on its own, whatever screen writes:
--  * a stock unit follows its shipped-label row: writing a KOVRA_VEN.ITEM_PEDIDO_LOTE row marks the
--    box's stock unit shipped and links it to the row and its order line; removing the row puts
--    the unit back in stock. The "already shipped" checks and the "newest unshipped unit" look-ups
--    see it at once, inside the same transaction;
--  * a box ships once: its stock unit is locked while it is linked, and a second row for a box
--    whose unit is already on another shipped row is refused, so two stations reading the same
--    box at the same moment cannot both ship it;
--  * an order line's shipped totals (QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO) always equal its rows,
--    recomputed under the line's row lock so two stations shipping on one line never lose an
--    update.
-- While the session's replication mode is on (kovra.pkg_rpl__enable_replication_mode) the
-- triggers leave the rows alone.

-- New stock units take the session's company, user and clock when the writer left them empty.
CREATE OR REPLACE FUNCTION kovra_pcp.lote_entrada_antes_incluir() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.id_lote_entrada IS NULL THEN
    NEW.id_lote_entrada := nextval('kovra_pcp.sq_lote_entrada');
  END IF;
  NEW.codigo_empresa := coalesce(NEW.codigo_empresa, kovra.pkg_kovra__get_empresa());
  NEW.data_criacao := coalesce(NEW.data_criacao, kovra.sysdate());
  NEW.usuario_criacao := coalesce(NEW.usuario_criacao, kovra.usuario());
  NEW.data_etiqueta := coalesce(NEW.data_etiqueta, NEW.data_impressa, NEW.data_producao, kovra.sysdate());
  NEW.expedido := coalesce(NEW.expedido, 0);
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS lote_entrada_antes_incluir ON kovra_pcp.lote_entrada;
CREATE TRIGGER lote_entrada_antes_incluir BEFORE INSERT ON kovra_pcp.lote_entrada
  FOR EACH ROW EXECUTE FUNCTION kovra_pcp.lote_entrada_antes_incluir();

-- Links the stock unit of a shipped-label row: the newest unit of the box number in the row's
-- company that is not cancelled, an unshipped one first. Returns the unit linked (null when the
-- box has no stock unit, e.g. an unlabelled product).
CREATE OR REPLACE FUNCTION kovra_ven.vincular_lote_entrada(r kovra_ven.item_pedido_lote) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
  le record;
  anterior record;
BEGIN
  IF r.numero_caixa IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT l.id_lote_entrada, l.expedido, l.id_item_pedido_lote INTO le
    FROM kovra_pcp.lote_entrada l
   WHERE l.numero_caixa = r.numero_caixa AND l.codigo_empresa = r.codigo_empresa
     AND coalesce(l.cancelado, 0) = 0
   ORDER BY coalesce(l.expedido, 0), l.id_lote_entrada DESC
   LIMIT 1
   FOR UPDATE;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  IF coalesce(le.expedido, 0) = 1 AND le.id_item_pedido_lote IS DISTINCT FROM r.id_item_pedido_lote THEN
    -- Every unit of the box is shipped. The pieces of one composite label share the box: a row
    -- of the same composite group as the linked row is one shipment, not a second one.
    SELECT a.id_item_pedido_lote, a.id_item_pedido_lote_capote, a.sequencial_item_pedido, p.sequencial_pedido,
           p.sequencial_romaneio, a.data_movimentacao
      INTO anterior
      FROM kovra_ven.item_pedido_lote a
      JOIN kovra_ven.item_pedido ip ON ip.sequencial_item_pedido = a.sequencial_item_pedido
      JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
     WHERE a.id_item_pedido_lote = le.id_item_pedido_lote;
    IF FOUND AND r.id_item_recepcao_produto IS NULL
       AND NOT (r.id_item_pedido_lote_capote IS NOT NULL
                AND r.id_item_pedido_lote_capote IN (anterior.id_item_pedido_lote, anterior.id_item_pedido_lote_capote)) THEN
      RAISE EXCEPTION 'Este produto já foi expedido no Pedido: %, Romaneio: % em: %!',
        anterior.sequencial_pedido, coalesce(anterior.sequencial_romaneio::text, ''),
        coalesce(to_char(anterior.data_movimentacao, 'DD/MM/YYYY HH24:MI:SS'), '')
        USING ERRCODE = 'unique_violation', CONSTRAINT = 'item_pedido_lote_caixa_expedida';
    END IF;
    RETURN le.id_lote_entrada;
  END IF;
  UPDATE kovra_pcp.lote_entrada
     SET expedido = 1, id_item_pedido_lote = r.id_item_pedido_lote, sequencial_item_pedido = r.sequencial_item_pedido
   WHERE id_lote_entrada = le.id_lote_entrada;
  RETURN le.id_lote_entrada;
END $$;

-- Puts back in stock the units linked to a removed shipped-label row.
CREATE OR REPLACE FUNCTION kovra_ven.desvincular_lote_entrada(p_id_item_pedido_lote bigint) RETURNS void
LANGUAGE sql AS $$
  UPDATE kovra_pcp.lote_entrada
     SET expedido = 0, id_item_pedido_lote = NULL, sequencial_item_pedido = NULL
   WHERE id_item_pedido_lote = p_id_item_pedido_lote
$$;

-- Before a row is written or removed its order line is locked (lines in key order when a row
-- moves between two), so every writer on a line takes the line first and the stock unit after:
-- two stations on one line queue on the line instead of deadlocking.
CREATE OR REPLACE FUNCTION kovra_ven.travar_item_pedido(p_um bigint, p_outro bigint DEFAULT NULL) RETURNS void
LANGUAGE sql AS $$
  SELECT 1 FROM kovra_ven.item_pedido
   WHERE sequencial_item_pedido IN (p_um, p_outro)
   ORDER BY sequencial_item_pedido
     FOR NO KEY UPDATE
$$;

CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_lote_antes_gravar() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    IF kovra.pkg_rpl__replication_mode() = 0 THEN
      PERFORM kovra_ven.travar_item_pedido(OLD.sequencial_item_pedido);
    END IF;
    RETURN OLD;
  END IF;
  IF kovra.pkg_rpl__replication_mode() = 0 THEN
    IF TG_OP = 'INSERT' THEN
      PERFORM kovra_ven.travar_item_pedido(NEW.sequencial_item_pedido);
    ELSE
      PERFORM kovra_ven.travar_item_pedido(OLD.sequencial_item_pedido, NEW.sequencial_item_pedido);
    END IF;
  END IF;
  IF NEW.id_item_pedido_lote IS NULL THEN
    NEW.id_item_pedido_lote := nextval('kovra_ven.sq_item_pedido_lote');
  END IF;
  IF NEW.codigo_empresa IS NULL OR TG_OP = 'UPDATE' AND NEW.sequencial_item_pedido IS DISTINCT FROM OLD.sequencial_item_pedido THEN
    SELECT p.codigo_empresa INTO NEW.codigo_empresa
      FROM kovra_ven.item_pedido ip JOIN kovra_ven.pedido p ON p.sequencial_pedido = ip.sequencial_pedido
     WHERE ip.sequencial_item_pedido = NEW.sequencial_item_pedido;
    NEW.codigo_empresa := coalesce(NEW.codigo_empresa, kovra.pkg_kovra__get_empresa());
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.data_criacao := coalesce(NEW.data_criacao, kovra.sysdate());
    NEW.usuario_criacao := coalesce(NEW.usuario_criacao, kovra.usuario());
    NEW.data_movimentacao := coalesce(NEW.data_movimentacao, kovra.sysdate());
  END IF;
  RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION kovra_ven.item_pedido_lote_depois_gravar() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF kovra.pkg_rpl__replication_mode() = 1 THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'INSERT' THEN
    PERFORM kovra_ven.vincular_lote_entrada(NEW);
    PERFORM kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(NEW.sequencial_item_pedido);
  ELSIF TG_OP = 'DELETE' THEN
    PERFORM kovra_ven.desvincular_lote_entrada(OLD.id_item_pedido_lote);
    PERFORM kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(OLD.sequencial_item_pedido);
  ELSE
    IF NEW.numero_caixa IS DISTINCT FROM OLD.numero_caixa OR NEW.codigo_empresa IS DISTINCT FROM OLD.codigo_empresa
       OR NEW.id_item_pedido_lote IS DISTINCT FROM OLD.id_item_pedido_lote THEN
      PERFORM kovra_ven.desvincular_lote_entrada(OLD.id_item_pedido_lote);
      PERFORM kovra_ven.vincular_lote_entrada(NEW);
    ELSIF NEW.sequencial_item_pedido IS DISTINCT FROM OLD.sequencial_item_pedido THEN
      UPDATE kovra_pcp.lote_entrada SET sequencial_item_pedido = NEW.sequencial_item_pedido
       WHERE id_item_pedido_lote = NEW.id_item_pedido_lote;
    END IF;
    IF NEW.sequencial_item_pedido IS DISTINCT FROM OLD.sequencial_item_pedido THEN
      -- Lock the two lines in key order so two moves in opposite directions cannot deadlock.
      PERFORM kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(least(OLD.sequencial_item_pedido, NEW.sequencial_item_pedido));
      PERFORM kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(greatest(OLD.sequencial_item_pedido, NEW.sequencial_item_pedido));
    ELSIF NEW.peso IS DISTINCT FROM OLD.peso OR NEW.quantidade IS DISTINCT FROM OLD.quantidade THEN
      PERFORM kovra_ven.pkg_item_pedido_lote__atualiza_item_pedido(NEW.sequencial_item_pedido);
    END IF;
  END IF;
  RETURN NULL;
END $$;

DROP TRIGGER IF EXISTS item_pedido_lote_antes_gravar ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_antes_gravar BEFORE INSERT OR UPDATE OR DELETE ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra_ven.item_pedido_lote_antes_gravar();
DROP TRIGGER IF EXISTS item_pedido_lote_depois_gravar ON kovra_ven.item_pedido_lote;
CREATE TRIGGER item_pedido_lote_depois_gravar AFTER INSERT OR UPDATE OR DELETE ON kovra_ven.item_pedido_lote
  FOR EACH ROW EXECUTE FUNCTION kovra_ven.item_pedido_lote_depois_gravar();

-- Shipped-label rows hang on their order line: removing a line with shipped labels is refused.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'item_pedido_lote_item_pedido_fk') THEN
    ALTER TABLE kovra_ven.item_pedido_lote ADD CONSTRAINT item_pedido_lote_item_pedido_fk
      FOREIGN KEY (sequencial_item_pedido) REFERENCES kovra_ven.item_pedido (sequencial_item_pedido);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'item_pedido_pedido_fk') THEN
    ALTER TABLE kovra_ven.item_pedido ADD CONSTRAINT item_pedido_pedido_fk
      FOREIGN KEY (sequencial_pedido) REFERENCES kovra_ven.pedido (sequencial_pedido);
  END IF;
END $$;
